#pragma once

// The named labels and buttons the template windows are built of.

#include <QLabel>
#include <QPushButton>
#include <QString>

inline QLabel* TemplateLabel(QWidget* parent, const char* name, const QString& text) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

// Enter does not press it.
inline QPushButton* TemplateButton(QWidget* parent, const char* name, const QString& text) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
}
