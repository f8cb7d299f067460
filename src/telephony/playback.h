#pragma once

#include <QObject>
#include <QString>

class QAudioOutput;
class QMediaPlayer;

// Plays call recordings of the Record folder in the background. A new playback replaces one still
// running; a missing or unplayable file plays nothing and says nothing.
class RecordingPlayer : public QObject {
    Q_OBJECT
public:
    explicit RecordingPlayer(QObject* parent = nullptr);

    // Starts `fileName` of the Record folder; false when there is no such file.
    bool play(const QString& fileName);
    void stop();

    QMediaPlayer* player() const { return m_player; } // null until the first playback

private:
    QMediaPlayer* m_player = nullptr;
    QAudioOutput* m_output = nullptr;
};
