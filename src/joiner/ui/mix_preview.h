#pragma once
// The runs of the joiner page's mix preview: each start of the player is a
// new run, and the end of a mix that ran out by itself reaches the page only
// while its run is the latest, so a stop or a restart cannot be undone by the
// end of the mix before it.
//
// Threads: GUI thread only. The player's end arrives on the engine's output
// thread and is posted to the GUI thread with the PostToGui given here.

#include "base/gui_post.h"
#include "joiner/join_task.h"

#include <functional>
#include <memory>

class TJoinnerPlayer;

class TMixPreview {
public:
    // player outlives this; ended runs on the GUI thread when the latest
    // mix has come to its end by itself.
    TMixPreview(TJoinnerPlayer& player, PostToGui post, std::function<void()> ended);
    TMixPreview(const TMixPreview&) = delete;
    TMixPreview& operator=(const TMixPreview&) = delete;

    // Stops the last mix and plays the task's. Throws AppError when the
    // first file cannot be opened; nothing plays then.
    void Start(const TJoinTask& task);
    // No end of a mix started before follows.
    void Stop();

private:
    // What the engine's output thread runs when mix number run ends.
    std::function<void()> EndNotifier(int run);
    // After ended, reports a later file that could not be opened.
    void Ended();

    TJoinnerPlayer& m_player;
    PostToGui m_post;
    std::function<void()> m_ended;
    // Expires with this; a posted end checks it first.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    int m_run = 0; // number of the latest mix started or stopped
};
