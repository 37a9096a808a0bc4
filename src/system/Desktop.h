#pragma once

#include <string>

// Whether this process's window station shows on a screen, so that a person
// can see a window or a box and answer it. A service's (session 0) does
// not. Not visible either when the system cannot say: a box nobody can
// answer holds a deployment until its time runs out. `whyNot` gets the
// system's reason then.
bool DesktopIsVisible(std::string& whyNot);
