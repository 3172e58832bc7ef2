#pragma once

// Registers the windows of every folder with the menu dispatcher. Called once
// by main() before the main window is shown, and by the window tests.
void RegisterAllWindows();
