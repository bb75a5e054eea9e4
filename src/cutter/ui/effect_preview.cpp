/*
 * Runs an effect preview of the cut segment on a player the page owns, opening it through the
 * opener on the first Play. Play locks the cut-point controls and the group's effect checkbox.
 * Stop unlocks them, and FreePlayer also unlinks the group's live manager and drops the player.
 * The playing callback hears every start and stop.
 */
#include "cutter/ui/effect_preview.h"

#include "base/ui/widget_text.h"
#include "cutter/ui/effect_group.h"
#include "effects/effect_player.h"

#include <QCheckBox>
#include <QPushButton>

TEffectPreview::TEffectPreview(std::unique_ptr<TEffectPlayer>& player, TEffectGroup& group, PlayerOpener open,
    std::function<void(bool)> enablePoints, std::function<void(bool)> playing)
    : m_player(player)
    , m_group(group)
    , m_open(std::move(open))
    , m_enablePoints(std::move(enablePoints))
    , m_playing(std::move(playing))
{
}

void TEffectPreview::Lock(bool locked)
{
    m_enablePoints(!locked);
    m_group.checkEffect->setEnabled(!locked);
}

void TEffectPreview::Play(const TCutPoints& points, std::optional<double> segmentLufs)
{
    Lock(true);
    if (!m_player) {
        try {
            m_player = m_open();
        } catch (...) {
            // Nothing plays: the page must not stay locked until the next
            // source.
            Lock(false);
            throw;
        }
        // Only a newly opened player is linked here; a player kept from an earlier preview is
        // already the group's live manager.
        m_group.SetLiveManager(&m_player->Manager);
    }
    m_group.btnEffectPlay->setText(QTr("停止"));
    m_playing(true);
    m_group.FillEffectManager(m_player->Manager);
    m_player->Manager.SegmentLufs = segmentLufs;
    m_player->PlaySegment(points.StartMs, points.EndMs);
}

void TEffectPreview::Stop()
{
    if (m_player) {
        if (m_player->Playing())
            m_player->Pause();
        m_player->RemoveRangeSync();
    }
    m_group.btnEffectPlay->setText(QTr("音效试听"));
    m_playing(false);
    Lock(false);
}

void TEffectPreview::FreePlayer()
{
    // Errors from Stop are dropped, so the manager link and the player are still released.
    try {
        Stop();
    } catch (...) {
    }
    m_group.SetLiveManager(nullptr);
    m_player.reset();
}
