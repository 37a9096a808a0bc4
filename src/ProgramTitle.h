#pragma once

// The program's title, in UTF-8: the task bar button and the caption of
// every box it shows.
inline constexpr char kProgramTitle[] = "Quorvel Brimlet Pack";
