#pragma once
// The cutter page as the program sets it up, on the audio output (SDL's dummy
// driver in tests, which plays in real time): the players' notifications come
// through the Qt event loop as in the program. Message boxes go to the fake
// dialogs service; files go into a temporary folder.

#include "app/widget_post.h"
#include "cutter/ui/cutter_frame.h"
#include "jobs/ui/cutter_progress_form.h"
#include "jobs/ui/widget_job_host.h"
#include "support/fake_dialogs.h"
#include "support/temp_dir.h"
#include "support/widget_lookup.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace zvtest {

class CutterPageFixture : public ::testing::Test {
protected:
    CutterPageFixture() { frame.InitFrame(host, WidgetPost()); }
    ~CutterPageFixture() override { frame.DoneFrame(); }

    template <typename T> T* Child(const char* name) { return zvtest::Child<T>(&frame, name); }

    ScopedFakeDialogs dialogs;
    TempDir dir;
    QWidget mainWindow;
    TCutterProgressForm progress;
    TWidgetJobHost host { mainWindow, progress };
    TCutterFrame frame;
};

} // namespace zvtest
