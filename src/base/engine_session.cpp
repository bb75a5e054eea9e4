/*
 * Ties engine startup and shutdown to an object's lifetime and checks the tempo library version.
 */
#include "base/engine_session.h"

#include "base/dialogs_service.h"
#include "base/sample_rate.h"
#include "base/translation.h"

#include <soundtouch/SoundTouch.h>

#include <string>

TEngineSession::TEngineSession(int device)
    : m_opened(zv::engine::init(device, SampleRate))
{
}

TEngineSession::~TEngineSession()
{
    // Shutdown only follows a successful init.
    if (m_opened)
        zv::engine::shutdown();
}

bool TempoLibraryMatches()
{
    // Ids that differ only in their last two digits match, as 20301 and 20302 do.
    if (soundtouch::SoundTouch::getVersionId() / 100 == SOUNDTOUCH_VERSION_ID / 100)
        return true;
    Dialogs().show(Tr("版本不符 SoundTouch"),
        Tr("库文件 SoundTouch 的版本不符 (库文件版本：%s)", soundtouch::SoundTouch::getVersionString()),
        DialogIcon::Error);
    return false;
}
