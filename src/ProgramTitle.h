#pragma once

// The program's title: the task bar button and the caption of its error
// boxes, also of the one shown when it stops on an error nothing caught.
inline constexpr wchar_t kProgramTitle[] = L"Quorvel Brimlet Pack";
