#pragma once

#include "core/base/Progress.h"
#include "core/ui/ProgressForm.h"

#include <QLabel>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QProgressBar>
#include <QStatusBar>
#include <QString>
#include <QStringList>

#include <array>

class QWidget;

// Where the background synchronisation shows what its running task does: a progress
// window or the main window's status bar. Main thread only.
class TProgressViewer {
public:
    enum : int { KindWindow = 1, KindStatusBar = 2 };

    explicit TProgressViewer(int kind) : m_kind(kind) {}
    virtual ~TProgressViewer() = default;
    TProgressViewer(const TProgressViewer&) = delete;
    TProgressViewer& operator=(const TProgressViewer&) = delete;

    int Kind() const { return m_kind; }
    bool TwoLevels() const { return m_twoLevels; }
    QWidget* Owner() const { return m_owner; }

    virtual bool IsCancelled() const = 0;
    virtual void Show(QWidget* owner, bool twoLevels) = 0;
    virtual void Start(const TProgress& progress) = 0;
    virtual void Position(const TProgress& progress) = 0;
    virtual void SetCaption(const QString& text) = 0;
    virtual void SetText(const QString& text) = 0;
    // Icon: the stock icon numbers 32513 error, 32514 question, 32515 warning, 32516 information.
    virtual int MessageBox(const QString& text, const QString& caption, const QStringList& buttonCaptions,
                           const QList<int>& buttonResults, int icon) = 0;

protected:
    int m_kind;
    bool m_twoLevels = false;
    QPointer<QWidget> m_owner;
};

// A progress window (one bar, or two with the step counter) over the main window, with its
// cancel button; questions and results are message dialogs over it.
class TProgressViewerForm : public TProgressViewer {
public:
    TProgressViewerForm();
    ~TProgressViewerForm() override;

    TProgressForm* Form() const { return m_form.data(); }

    bool IsCancelled() const override;
    // The first owner must be a window (EInvalidArgument otherwise); a change of the number of
    // levels makes a new window.
    void Show(QWidget* owner, bool twoLevels) override;
    void Start(const TProgress& progress) override;
    void Position(const TProgress& progress) override;
    void SetCaption(const QString& text) override;
    void SetText(const QString& text) override;
    int MessageBox(const QString& text, const QString& caption, const QStringList& buttonCaptions,
                   const QList<int>& buttonResults, int icon) override;

private:
    QPointer<TProgressForm> m_form;
};

// A label and a progress bar added to the right of a status bar for as long as the viewer
// lives. Nothing is modal: a message becomes the icon "BGProgressIcon" of the bar (found by
// that name) with the time, the caption and the text in its tooltip; questions answer 0.
class TProgressViewerStatusbar : public TProgressViewer {
public:
    TProgressViewerStatusbar();
    ~TProgressViewerStatusbar() override;

    QStatusBar* Bar() const { return m_bar.data(); }
    QLabel* Label() const { return m_label.data(); }
    QProgressBar* Gauge() const { return m_gauge.data(); }
    QLabel* Icon() const { return m_icon.data(); }
    const QString& Caption() const { return m_caption; }

    bool IsCancelled() const override { return false; }
    // The owner is the status bar (or a main window, whose status bar is taken).
    void Show(QWidget* owner, bool twoLevels) override;
    void Start(const TProgress& progress) override;
    void Position(const TProgress& progress) override;
    void SetCaption(const QString& text) override;
    void SetText(const QString& text) override;
    int MessageBox(const QString& text, const QString& caption, const QStringList& buttonCaptions,
                   const QList<int>& buttonResults, int icon) override;

    // The picture of an icon number.
    const QPixmap& IconPicture(int icon) const;

private:
    void build();
    void detach();
    void showLabelText(const QString& text);

    QPointer<QStatusBar> m_bar;
    QPointer<QLabel> m_label;
    QPointer<QProgressBar> m_gauge;
    QPointer<QLabel> m_icon;
    QString m_caption;
    // INFORMATION, ERROR, QUESTION, WARNING.
    std::array<QPixmap, 4> m_pictures;
};
