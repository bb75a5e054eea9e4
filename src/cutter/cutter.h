#pragma once
// The cut job: writes the segment [start, end] of SourceFile, with the effects
// of DecodeEffects, as an MP3 or M4R file through an external encoder. Runs on
// the calling (GUI) thread and keeps the interface alive through its host.

#include "base/stream_guard.h"
#include "cutter/cut_points.h"
#include "effects/decode_effect_manager.h"
#include "effects/effect_constants.h"
#include "engine/engine.h"
#include "jobs/job_host.h"
#include "jobs/output_format.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class TCutter {
public:
    // The host outlives the job.
    explicit TCutter(TJobHost& host);
    // Ends an encoder Prepare started that no Execute used, and removes its
    // file; frees a source OpenSource opened that no Execute used.
    ~TCutter();

    // Settings filled by the owner before each cut; the job sets the channel
    // and the segment.
    TDecodeEffectManager DecodeEffects;
    // Full path of the file to cut.
    std::string SourceFile;
    // The written segment ramps each edge that does not fade (see
    // edge_ramps.h); off for sample-exact copies.
    bool RampEdges = true;
    // After Execute: when the source ended before the end point (its
    // container promised more than it holds), the words that say where it
    // ended and how much was written; the completion question begins with
    // them. Empty after a complete cut.
    std::string EarlyEndNote;
    // After Execute, successful or not: where the source really ends when
    // the cut found it ending more than EarlyEndToleranceMs before the end
    // point (or at or before the start point); none otherwise.
    std::optional<std::uint32_t> RealEndMs;
    // How far short of a point the source's real end must lie to count as
    // an early end: a few ms are a container's rounding of its length, or
    // the tempo's rounding.
    static constexpr std::uint32_t EarlyEndToleranceMs = 10;

    // Cuts points to outputPath in format at bitrate kbit/s; an M4R is AAC in
    // MP4 under the ".m4r" extension. At SourceQuality the source's own
    // frames are copied instead, exact to the sample, without fades or ramps
    // at the edges; a source or effects that do not allow it are refused
    // (SourceQualityObstacle) before anything starts. An output that is the source itself
    // (through any link or path) is refused. Throws AppError on any failure,
    // CancelledError when the host cancelled the cut, after restoring the
    // windows; the output path is then exactly as before.
    // On success the file is complete, checked, and the completion question
    // was asked; a source that ends before the end point gives the part up to
    // its end (see EarlyEndNote), one that ends at or before the start point
    // fails.
    // @pre points.Fault() is none: the callers tell the user of other points
    // (CutPointsFaultText). Points out of order throw std::invalid_argument
    // before anything starts.
    void Execute(const TCutPoints& points, const std::string& outputPath, int bitrate, TOutputFormat format);

    // For a caller with work of its own before Execute (reading the source's
    // length): starts the encoder of an Execute with the same output path,
    // bitrate and format now, so that its start-up overlaps that work.
    // SourceFile must be set. Reports nothing: what fails here, Execute tries
    // again and reports in its turn.
    void Prepare(const std::string& outputPath, int bitrate, TOutputFormat format);

    // Opens SourceFile now, as Execute would, and keeps it for Execute, so a
    // caller that reads the source first (its length) does not open it
    // twice. The stream stays the job's: Execute uses it while SourceFile is
    // unchanged. Throws AppError as Execute's open does.
    zv::engine::Handle OpenSource();

    // The absolute path Execute writes for this output path and format.
    static std::string FinalOutputPath(const std::string& outputPath, TOutputFormat format);

private:
    struct TOutputJob;

    // The prepared job if it is for this output, else a new one with as much
    // started as succeeds.
    std::unique_ptr<TOutputJob> TakeOutputJob(const std::string& output, int bitrate, TOutputFormat format);
    // The stream OpenSource opened for SourceFile, else a new one.
    zv::engine::Handle TakeSource();
    static std::unique_ptr<TOutputJob> StartOutputJob(
        const std::string& output, int bitrate, TOutputFormat format);
    // Copies the source's coded frames into the job's file (source quality)
    // and commits it.
    void CopySegment(const TCutPoints& points, TOutputJob& job, TOutputFormat format);
    // Encodes into the job's file and commits it when the encoder finished.
    void EncodeSegment(zv::engine::Handle tempo, const TCutPoints& points, TOutputJob& job, int bitrate,
        TOutputFormat format);

    TJobHost& m_host;
    std::array<char, CutBlockBytes> m_buffer {};
    std::unique_ptr<TOutputJob> m_prepared;
    StreamGuard m_source; // opened by OpenSource, of m_sourcePath
    std::string m_sourcePath;
};
