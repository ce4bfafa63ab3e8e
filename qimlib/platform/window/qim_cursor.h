#pragma once
// The mouse cursor over the program's windows.

namespace qim::platform {

// Shows the standard arrow or hides the cursor.
void SetCursorShown(bool shown);
bool IsCursorShown();

} // namespace qim::platform
