/*
 * Plays a recording found through RecordingPath on a media player and audio output created on
 * first use, both children of this object. Each new play stops whatever is still playing before
 * switching source.
 */
#include "telephony/playback.h"

#include "telephony/recordings.h"

#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QUrl>

RecordingPlayer::RecordingPlayer(QObject* parent) : QObject(parent) {}

bool RecordingPlayer::play(const QString& fileName) {
    const QString path = RecordingPath(fileName);
    // An empty path or anything but a regular file returns false before any player exists.
    if (path.isEmpty() || !QFileInfo(path).isFile()) return false;
    if (!m_player) {
        // Created on first use: most runs never play anything.
        m_player = new QMediaPlayer(this);
        m_output = new QAudioOutput(this);
        m_player->setAudioOutput(m_output);
        // Playback errors arrive later, after play has already returned true, so they are only
        // logged.
        connect(m_player, &QMediaPlayer::errorOccurred, this, [](QMediaPlayer::Error, const QString& text) {
            qWarning("lhdesk: a recording could not be played: %s", qPrintable(text));
        });
    }
    m_player->stop();
    m_player->setSource(QUrl::fromLocalFile(path));
    m_player->play();
    return true;
}

void RecordingPlayer::stop() {
    if (m_player) m_player->stop();
}
