/*
 * Plays call recordings one after another. play() keeps only names that exist as files, starts the
 * first and queues the rest. A status handler starts the next queued file whenever one ends or
 * fails. The player and audio output are created once and reused, and stop() empties the queue
 * before stopping.
 */
#include "widgets/playback.h"
#include "core/system/log.h"

#include "core/rules/recordings.h"

#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QUrl>

RecordingPlayer::RecordingPlayer(QObject* parent) : QObject(parent) {}

bool RecordingPlayer::play(const QString& fileName) {
    return play(QStringList{fileName});
}

bool RecordingPlayer::play(const QStringList& fileNames) {
    // Drops the files still pending from an earlier call, so the new list replaces it.
    m_queue.clear();
    for (const QString& name : fileNames) {
        const QString path = RecordingPath(name);
        // Missing or empty paths are skipped silently; if none remain the call returns false and
        // playback already running continues.
        if (!path.isEmpty() && QFileInfo(path).isFile()) m_queue << path;
    }
    if (m_queue.isEmpty()) return false;
    const QString path = m_queue.takeFirst();
    if (!m_player) {
        // Created on first use: most runs never play anything.
        m_player = new QMediaPlayer(this);
        m_output = new QAudioOutput(this);
        m_player->setAudioOutput(m_output);
        connect(m_player, &QMediaPlayer::errorOccurred, this, [](QMediaPlayer::Error, const QString& text) {
            qCWarning(lcUi, "a recording could not be played: %s", qPrintable(text));
        });
        connect(m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
            // InvalidMedia also advances, so an unplayable file does not hold up the files after
            // it.
            if ((status != QMediaPlayer::EndOfMedia && status != QMediaPlayer::InvalidMedia) || m_queue.isEmpty())
                return;
            m_player->setSource(QUrl::fromLocalFile(m_queue.takeFirst()));
            m_player->play();
        });
    }
    // Stopping first ends a recording still playing before its source is replaced.
    m_player->stop();
    m_player->setSource(QUrl::fromLocalFile(path));
    m_player->play();
    return true;
}

void RecordingPlayer::stop() {
    // Emptied first, so no queued file follows once playback stops.
    m_queue.clear();
    if (m_player) m_player->stop();
}
