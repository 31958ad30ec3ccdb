// Program-wide state shared between start-up, the main window and the worker threads.
// Flags read across threads are atomics.
#pragma once
#include <QString>
#include <atomic>
#include <cstdint>

namespace ostra {

struct StartupState {
    QString StartFileName;   // first parameter; in list mode the bare file name
    QString ConfigPath;      // the archiver's list file; empty outside list mode
    int32_t FromArchiver = 0;
    // Written by the loader thread in list mode, read by the window thread.
    std::atomic<uint32_t> HostWindow{0}; // the archiver host's endpoint handle; 0 when none
    std::atomic<bool> HostGone{false};
    QString ArchiveFolder;   // folder of the list-mode start file, with a trailing "/"

    StartupState() = default;
    StartupState(const StartupState &o) { *this = o; }
    StartupState &operator=(const StartupState &o)
    {
        StartFileName = o.StartFileName;
        ConfigPath = o.ConfigPath;
        FromArchiver = o.FromArchiver;
        HostWindow = o.HostWindow.load();
        HostGone = o.HostGone.load();
        ArchiveFolder = o.ArchiveFolder;
        return *this;
    }
};

// Written by start-up and the hand-off on the window thread.
StartupState &Startup();

extern std::atomic<bool> AppClosing;      // the main window has started to close
extern std::atomic<bool> DecodeAbort;     // stops a decode that runs outside a job of its own
extern std::atomic<bool> PictureModified; // the shown picture was changed and not saved

} // namespace ostra
