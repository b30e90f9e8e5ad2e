#pragma once

#include <QString>

#include <array>

class TProgress;

// The nested progress of a matching run: up to ten levels, each with a maximum and a
// position, and an operation text. While a progress window's model is attached, the window
// shows the caption, the text and one bar of the whole run (each level a share of its parent's
// current step), updated whenever the bar or the text changes.
class TAutoMatchProgress {
public:
    static constexpr int MaxLevels = 10;

    TAutoMatchProgress();

    // The model of the window that shows the progress; nullptr: none.
    void Attach(TProgress* display);

    // Level 1 with that maximum, the deeper levels cleared. The run's window has no cancel
    // button.
    void Start(const QString& caption, const QString& text, int max1);
    // One level deeper, with maximum 1 and position 0; ERangeError beyond ten levels.
    void PushLevel();
    void PopLevel();
    void SetLevel(int level);
    int Level() const { return m_level; }
    // The current level's maximum; the deeper levels are cleared.
    void SetCurrentMax(int max);
    void Step();
    int GetCurrentPosition() const { return m_levels[size_t(m_level - 1)].Position; }
    // Raises the level's maximum when the position exceeds it.
    void SetCurrentPosition(int position);
    void SetText(const QString& text);
    const QString& Text() const { return m_text; }
    const QString& Caption() const { return m_caption; }

    int Max(int level) const { return m_levels.at(size_t(level - 1)).Max; }
    int Position(int level) const { return m_levels.at(size_t(level - 1)).Position; }
    // The whole run's share done, 0 to 1.
    double Fraction() const;

private:
    struct LevelState {
        int Max = 0;
        int Position = 0;
    };
    void ClearDeeper();
    void Show(bool textChanged);

    std::array<LevelState, MaxLevels> m_levels;
    int m_level = 1;
    QString m_caption;
    QString m_text;
    TProgress* m_display = nullptr;
    int m_shown = -1;
};
