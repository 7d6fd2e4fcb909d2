#pragma once

// The editing control on the accessibility bus: its text as the user sees it, and the
// document's tables, pictures and links as accessible objects of their own, children of
// the control (AccessibleEditor.h). Installing twice is installing once.
namespace accessibility {

void install();

} // namespace accessibility
