#pragma once

#include "support/Printers.h"

#include "core/base/IdList.h"
#include "framework/filter/FilterValue.h"
#include "framework/filterform/FilterEdit.h"
#include "platform/MessageBox.h"

#include <QList>
#include <QPair>
#include <QString>

#include <gtest/gtest.h>

#include <vector>

namespace filtertest {

using Entries = QList<QPair<QString, qint64>>;

// A fill procedure over fixed entries; it records the parent id and mode it was given.
struct FixedFill {
    Entries entries;
    int lastParent = -1;
    int lastMode = -1;
    int calls = 0;

    TFilterFill proc() {
        return [this](TFillTarget& target, TIdList* ids, int parentId, quint8 mode) {
            ++calls;
            lastParent = parentId;
            lastMode = mode;
            target.Clear();
            if (ids)
                ids->Clear();
            for (const auto& [text, id] : entries) {
                target.AddItem(text, id, false);
                if (ids)
                    ids->Add(id);
            }
        };
    }
};

// The conditions of a filter as "FIELD=value" lines, in list order.
inline QStringList conditions(const TFilterValueList& values) {
    QStringList out;
    for (int i = 0; i < values.Count(); ++i)
        out << values.GetItem(i)->FieldName + u'=' + values.GetItem(i)->Value;
    return out;
}

// Message boxes are recorded and answered with OK.
class BoxRecorder {
public:
    BoxRecorder() {
        SetMessageBoxAnswerer([this](const MessageBoxRequest& r) {
            boxes.push_back(r);
            return QMessageBox::Ok;
        });
    }
    ~BoxRecorder() { SetMessageBoxAnswerer({}); }
    BoxRecorder(const BoxRecorder&) = delete;
    BoxRecorder& operator=(const BoxRecorder&) = delete;

    std::vector<MessageBoxRequest> boxes;
};

} // namespace filtertest
