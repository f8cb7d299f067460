#pragma once

#include <QObject>
#include <QString>

class QAudioOutput;
class QMediaPlayer;

// Plays call recordings of the Record folder in the background. A new playback replaces one still
// running; a missing or unplayable file plays nothing and says nothing. Several files (the
// recordings of one call) play one after another.
class RecordingPlayer : public QObject {
    Q_OBJECT
public:
    explicit RecordingPlayer(QObject* parent = nullptr);

    // Starts `fileName` of the Record folder; false when there is no such file.
    bool play(const QString& fileName);
    // Plays the files that exist, in the given order; false when none does.
    bool play(const QStringList& fileNames);
    void stop();
    QStringList queued() const { return m_queue; } // still to play after the current one

    QMediaPlayer* player() const { return m_player; } // null until the first playback

private:
    QMediaPlayer* m_player = nullptr;
    QAudioOutput* m_output = nullptr;
    QStringList m_queue;
};
