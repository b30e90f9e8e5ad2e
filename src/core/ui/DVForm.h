#pragma once

#include "core/base/DataClasses.h"
#include "core/data/Data.h"

#include <QDialog>
#include <QString>
#include <QWidget>

class TFormManager;

// A window that the window manager keeps: it knows its data class, frees itself when it
// is closed (leaving the manager's list) and keeps its size per user under its key.
class TDVForm : public QWidget {
    Q_OBJECT
public:
    // The owner is the QObject parent; the form stays a window of its own (list views are
    // placed inside their panel by their factory).
    TDVForm(TFormManager* ownerList, DataClass dataClass, QWidget* owner);
    ~TDVForm() override;

    DataClass GetDataClass() const { return m_dataClass; }
    TFormManager* OwnerList() const { return m_ownerList; }
    // Pixels per inch / 96.
    double ScaleFactor() const { return m_scaleFactor; }
    // The menu font's height over the form font's.
    double FontRatio() const { return m_fontRatio; }
    const QString& WindowSizeKey() const { return m_windowSizeKey; }

    // Edit windows and cards call these themselves: the load when shown, the save on every
    // change of their position. Without a key neither touches the settings.
    virtual void LoadWindowSize();
    virtual void SaveWindowSize();

    // The manager goes before its windows.
    void DetachOwnerList() { m_ownerList = nullptr; }

protected:
    // Each kind of window sets its key; empty: the size is not kept.
    void SetWindowSizeKey(const QString& key) { m_windowSizeKey = key; }
    bool event(QEvent* e) override;

private:
    void leaveOwnerList();

    TFormManager* m_ownerList;
    DataClass m_dataClass;
    double m_scaleFactor;
    double m_fontRatio;
    QString m_windowSizeKey;
    TWindowSize m_lastSize;
    bool m_sizeLoaded = false;
};

// A modal dialog that stays above the form that opened it and scales by the screen's
// resolution.
class TParentedForm : public QDialog {
    Q_OBJECT
public:
    // The owner's form (its top-level window) becomes the dialog's parent.
    explicit TParentedForm(QWidget* owner);

    double ScaleFactor() const { return m_scaleFactor; }
    // n times the scale factor, rounded.
    int ScaleValue(int n) const;

private:
    double m_scaleFactor;
};
