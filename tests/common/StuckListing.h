#pragma once
// Holds every listing of a file list on its worker until Release (or the
// end of the object): a listing stuck on a dead mount, for the tests of what
// the program does meanwhile. The flag is shared with the worker, which may
// still be in the probe after the test has ended.

#include "shell/ShellFileList.h"

#include <QPointer>
#include <QThread>

#include <atomic>
#include <memory>

class TStuckListing
{
public:
    explicit TStuckListing(TShellFileList *list) : FList(list)
    {
        FList->SetEnumerationProbe([release = FRelease] {
            while (!*release) QThread::msleep(5);
        });
    }
    ~TStuckListing() { Release(); }
    TStuckListing(const TStuckListing &) = delete;
    TStuckListing &operator=(const TStuckListing &) = delete;

    // Lets the listing go on; later listings run as usual.
    void Release()
    {
        *FRelease = true;
        if (FList) FList->SetEnumerationProbe({});
    }

private:
    QPointer<TShellFileList> FList;
    std::shared_ptr<std::atomic_bool> FRelease = std::make_shared<std::atomic_bool>(false);
};
