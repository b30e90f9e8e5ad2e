#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <array>
#include <functional>
#include <memory>

class QWidget;

// The state of a long operation that a progress window shows: a caption, the text of the
// operation, a position against a maximum on each of two levels, and the lines of output
// the operation reports. The window follows the signals.
class TProgress : public QObject {
    Q_OBJECT
public:
    void Start(const QString& caption, const QString& text, int max1);
    void SetMax(int level, int max);
    void SetText(const QString& text);
    void SetPosition(int level, int position);
    void AddLine(const QString& line);

    const QString& Caption() const { return m_caption; }
    const QString& Text() const { return m_text; }
    int Max(int level = 1) const { return m_max[index(level)]; }
    int Position(int level = 1) const { return m_position[index(level)]; }

signals:
    void Changed();
    void LineAdded(const QString& line);

private:
    static size_t index(int level) { return level == 2 ? 1 : 0; }

    QString m_caption;
    QString m_text;
    std::array<int, 2> m_max{};
    std::array<int, 2> m_position{};
};

// Shows a progress window of the given class over the owner for as long as it lives.
class TProgressController {
public:
    // Makes the window of a class that shows the progress; it is deleted with the controller.
    using FormClass = std::function<QWidget*(QWidget* owner, TProgress& progress)>;

    TProgressController(QWidget* owner, const FormClass& formClass);
    ~TProgressController();
    TProgressController(const TProgressController&) = delete;
    TProgressController& operator=(const TProgressController&) = delete;

    TProgress& Progress() { return *m_progress; }

private:
    std::unique_ptr<TProgress> m_progress;
    QPointer<QWidget> m_form;
};

// The simple one-level window (caption, text, a bar and the output lines); plugged in by
// the core's windows. Until then the operations run without a window.
TProgressController::FormClass& ProgressFormSimple();
