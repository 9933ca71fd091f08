#pragma once

#include <QString>

// Where the application keeps its files. The folders come from QStandardPaths;
// tests point them at temporary folders.
class AppPaths {
public:
    // The application's documents folder.
    static QString documentsDir();
    // The folder of the media copies: "vorlane_media" in the documents folder.
    static QString mediaDir();
    // The preference file (in the application's data folder).
    static QString preferencesFile();

    // An empty path restores the platform's folder.
    static void setDocumentsDirForTesting(const QString& dir);
    static void setPreferencesFileForTesting(const QString& path);
};
