#pragma once

// Application-wide setup of the platform: names, font substitutes, and a size limit
// on files that fails a write instead of ending the process.
namespace Platform {
// Call once after the QApplication exists, before the main window is created.
void initialise();
} // namespace Platform
