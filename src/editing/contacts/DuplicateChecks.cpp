/*
 * Runs the three duplicate checks of the contact and company editors. Each one returns 0 at once
 * for a record that is not new or for input with nothing to look up. Otherwise it asks the data
 * module's existence query through exists and, only on a yes, hands the typed values to the
 * chooser dialog, whose answer it returns unchanged.
 */
#include "editing/contacts/DuplicateChecks.h"

#include "core/data/Data.h"
#include "editing/contacts/ChoiceCompanyDuplicate.h"
#include "editing/contacts/ChoiceContactDuplicate.h"

#include <functional>

namespace {

// Without the data module there is no list to show either: nothing is asked.
bool exists(const std::function<bool(TDM&)>& query) {
    TDM* dm = TDM::instance();
    return dm && query(*dm);
}

} // namespace

qint64 CheckContactNameDuplicate(QWidget* owner, fb::Transaction& tr, bool isNew, const QString& nameText,
                                 const QString& surname, const QString& firstName, const QString& patronymic,
                                 qint64 ownId) {
    // Only a text that still holds a blank after trimming has two words, so a surname typed alone
    // returns 0 without a query. The query takes surname, patronymic, first name in that order,
    // while the dialog gets surname, first name, patronymic.
    if (!isNew || !nameText.trimmed().contains(u' '))
        return 0;
    if (!exists([&](TDM& dm) { return dm.ContactNameExists(tr, surname, patronymic, firstName, ownId); }))
        return 0;
    return ChooseContactDuplicate(owner, cdByName, {surname, firstName, patronymic}, ownId);
}

qint64 CheckContactPhoneDuplicate(QWidget* owner, fb::Transaction& tr, bool isNew, const QString& phone,
                                  qint64 ownId) {
    if (!isNew || phone.trimmed().isEmpty())
        return 0;
    if (!exists([&](TDM& dm) { return dm.ContactPhoneExists(tr, phone, ownId); }))
        return 0;
    return ChooseContactDuplicate(owner, cdByPhone, {phone}, ownId);
}

qint64 CheckCompanyNameDuplicate(QWidget* owner, fb::Transaction& tr, bool isNew, const QString& fullName,
                                 const QString& shortName, const QString& displayName, qint64 ownId) {
    // The names are not trimmed here, so a name made of blanks counts as filled and runs the
    // query.
    if (!isNew || (fullName.isEmpty() && shortName.isEmpty() && displayName.isEmpty()))
        return 0;
    if (!exists([&](TDM& dm) { return dm.CompanyNameExists(tr, fullName, ownId, shortName, displayName); }))
        return 0;
    return ChooseCompanyDuplicate(owner, fullName, shortName, displayName, ownId);
}
