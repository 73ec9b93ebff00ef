#pragma once
// Numbers are written and read with "." as the decimal separator whatever the
// user's locale: stored files, logs and peers all rely on it.

namespace platform {

// Sets the process's numeric locale to "C" and keeps the other categories.
// Called once at start-up, and again after a GUI toolkit adopts the user's locale.
void forceDotDecimalSeparator();

}  // namespace platform
