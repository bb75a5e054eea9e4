#pragma once
// The cutter page's source file: the ways to a new one (the open dialog, the
// recorder, files dropped on the page), opening it with the page's
// SourcePlayer and SegmentPlayer and the waveform's peaks of it, closing it
// with every player on it (EffectPlayer through the effect preview), its name
// and length shown, and the real end a decode finds well before the stated
// length (a file cut off mid-way), which the players, the length shown, the
// track bar's end and the cut points then follow, so nobody sets points in
// sound that does not exist.
//
// GUI thread only. The page owns the players and the controls; the players'
// and the peaks' notifications arrive through the page's PostToGui.

#include "base/gui_post.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QLabel;
class QLineEdit;
class TCutPointEdits;
class TEffectPreview;
class TMultiSliderTrackbar;
class TPlayer;
class TSegmentPreview;
class TSourcePlayback;
class TWaveformView;

class TCutterSource {
public:
    // Records a new source: the recorded file to load, or none when nothing
    // was recorded.
    using RecordSource = std::function<std::optional<std::string>()>;

    // What of the page's shows or plays the source.
    struct TParts {
        std::unique_ptr<TPlayer>& SourcePlayer;
        std::unique_ptr<TPlayer>& SegmentPlayer;
        TSourcePlayback& sourcePlayback;
        TSegmentPreview& segmentPreview;
        TEffectPreview& effectPreview;
        TCutPointEdits& points;
        QLineEdit& edtSourceFile;
        TMultiSliderTrackbar& trackBarSource;
        QLabel& lbCurrentTime;
        QLabel& lbTotalTime;
        TWaveformView& waveSource;
    };
    // The page's part in a change of source: closed runs once the new file
    // opened and the last one closed, shown once the new one shows.
    struct TPageSteps {
        std::function<void()> closed;
        std::function<void(const std::string& path)> shown;
    };

    // post: the page's, set before the first file opens.
    TCutterSource(TParts parts, const PostToGui& post, TPageSteps steps);

    // What btnRecord runs, given by the window that holds the page; without
    // one the button does nothing.
    void SetRecorder(RecordSource record) { m_record = std::move(record); }
    // The file the user picks in the open dialog.
    void OpenChosen();
    // Runs the recorder; a recording it hands over becomes the source.
    void OpenRecording();
    // The first audio file among files, else the first file; an open
    // failure is reported. Nothing for none.
    void OpenDropped(const std::vector<std::string>& files);
    // Makes the file the source. It is opened before the current source
    // closes: when it cannot be opened, throws AppError with the opening
    // message and leaves the page as it was.
    void Open(const std::string& path);
    // Stops and frees SourcePlayer, SegmentPlayer and EffectPlayer, in this
    // order; every error is swallowed.
    void Close();
    // A decode (playback, the waveform, a cut) reached the source's real end
    // at ms; nothing unless that lies well before the length shown.
    void FollowSourceEnd(std::uint32_t ms);

private:
    void ShowSourceInfo(const TPlayer& player);
    // The players' OnStop.
    void SourcePlaybackEnded();
    void SegmentPlaybackEnded();

    TParts m_parts;
    const PostToGui& m_post;
    TPageSteps m_steps;
    RecordSource m_record;
};
