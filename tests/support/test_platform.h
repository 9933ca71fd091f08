#pragma once

#include "support/fake_barcode_scanner.h"
#include "support/fake_clipboard.h"
#include "support/fake_file_picker.h"
#include "support/fake_file_selector.h"
#include "support/fake_mdns_network.h"
#include "support/fake_network_interface_source.h"
#include "support/fake_preference_store.h"
#include "support/fake_secure_store.h"
#include "support/fake_url_launcher.h"

#include <QTemporaryDir>

#include <memory>

// The whole platform made of fakes for one test. While it lives, the plug-in
// registry holds the fake plug-ins in the host's order (file picker, file
// selector, barcode scanner, preference store, URL launcher), PlatformServices
// holds the fake services, and the documents folder and preference file are in
// a temporary folder. Destroying it clears all of that.
class TestPlatform {
public:
    TestPlatform();
    ~TestPlatform();
    TestPlatform(const TestPlatform&) = delete;
    TestPlatform& operator=(const TestPlatform&) = delete;

    ScriptedFilePicker& filePicker() { return *filePicker_; }
    FakeFileSelector& fileSelector() { return *fileSelector_; }
    FakeBarcodeScanner& barcodeScanner() { return *barcodeScanner_; }
    FakePreferenceStore& preferences() { return *preferences_; }
    FakeUrlLauncher& urlLauncher() { return *urlLauncher_; }

    FakeSecureStore& secureStore() { return *secureStore_; }
    FakeClipboard& clipboard() { return *clipboard_; }
    FakeNetworkInterfaceSource& networkInterfaces() { return *networkInterfaces_; }
    FakeMdnsNetwork& mdns() { return mdns_; }

    // The temporary documents folder (it exists) and its media folder (it
    // does not exist yet).
    QString documentsDir() const;
    QString mediaDir() const;

private:
    QTemporaryDir root_;
    std::shared_ptr<ScriptedFilePicker> filePicker_;
    std::shared_ptr<FakeFileSelector> fileSelector_;
    std::shared_ptr<FakeBarcodeScanner> barcodeScanner_;
    std::shared_ptr<FakePreferenceStore> preferences_;
    std::shared_ptr<FakeUrlLauncher> urlLauncher_;
    std::shared_ptr<FakeSecureStore> secureStore_;
    std::shared_ptr<FakeClipboard> clipboard_;
    std::shared_ptr<FakeNetworkInterfaceSource> networkInterfaces_;
    FakeMdnsNetwork mdns_;
};
