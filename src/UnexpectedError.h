#pragma once

// An error nothing catches ends the program with exit code 3, after the
// standard error box; without a window (/S) it shows no box.
void StopWithoutBoxOnUnexpectedError();
