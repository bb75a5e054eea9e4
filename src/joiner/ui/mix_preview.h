#pragma once
// The runs of the joiner page's mix preview: each start of the player is a
// new run, and the end of a mix that ran out by itself reaches the page only
// while its run is the latest, so a stop or a restart cannot be undone by the
// end of the mix before it. While a run plays, a label shows how far it has
// played and how long the mix lasts.
//
// Threads: GUI thread only. The player's end arrives on the engine's output
// thread and is posted to the GUI thread with the PostToGui given here; the
// position is read from the player on a GUI-thread timer.

#include "base/gui_post.h"
#include "joiner/join_task.h"

#include <functional>
#include <memory>

class QLabel;
class QTimer;
class TJoinnerPlayer;

class TMixPreview {
public:
    // player and position outlive this; ended runs on the GUI thread when
    // the latest mix has come to its end by itself.
    TMixPreview(TJoinnerPlayer& player, QLabel& position, PostToGui post, std::function<void()> ended);
    ~TMixPreview();
    TMixPreview(const TMixPreview&) = delete;
    TMixPreview& operator=(const TMixPreview&) = delete;

    // Stops the last mix and plays the task's, whose files last listSeconds
    // together. Throws AppError when the first file cannot be opened;
    // nothing plays then.
    void Start(const TJoinTask& task, double listSeconds);
    // No end of a mix started before follows; the label is cleared.
    void Stop();

private:
    // What the engine's output thread runs when mix number run ends.
    std::function<void()> EndNotifier(int run);
    // After ended, reports a later file that could not be opened.
    void Ended();
    // The timer's tick: the label at the player's position.
    void ShowPosition();
    void HidePosition();

    TJoinnerPlayer& m_player;
    PostToGui m_post;
    std::function<void()> m_ended;
    // Expires with this; a posted end checks it first.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    int m_run = 0; // number of the latest mix started or stopped
    QLabel& m_position;
    std::unique_ptr<QTimer> m_positionTimer;
    double m_mixSeconds = 0; // how long the mix playing lasts
};
