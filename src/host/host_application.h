#pragma once

class QApplication;

// Settings of the application object that the host applies before the window
// opens: the names QStandardPaths builds the folders from, and quitting when
// the last window closes.
void configureHostApplication(QApplication& app);
