#include "core/base/Progress.h"

#include <QWidget>

void TProgress::Start(const QString& caption, const QString& text, int max1) {
    m_caption = caption;
    m_text = text;
    m_max = {max1, 0};
    m_position = {0, 0};
    emit Changed();
}

void TProgress::SetMax(int level, int max) {
    m_max[index(level)] = max;
    emit Changed();
}

void TProgress::SetText(const QString& text) {
    m_text = text;
    emit Changed();
}

void TProgress::SetPosition(int level, int position) {
    m_position[index(level)] = position;
    emit Changed();
}

void TProgress::AddLine(const QString& line) {
    emit LineAdded(line);
}

TProgressController::TProgressController(QWidget* owner, const FormClass& formClass)
    : m_progress(std::make_unique<TProgress>()) {
    if (formClass)
        m_form = formClass(owner, *m_progress);
    if (m_form)
        m_form->show();
}

TProgressController::~TProgressController() {
    delete m_form.data();
}

TProgressController::FormClass& ProgressFormSimple() {
    static TProgressController::FormClass formClass;
    return formClass;
}
