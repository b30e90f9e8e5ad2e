#pragma once

#include "exchange/import/ImportEntity.h"
#include "exchange/import/ImportRepository.h"

#include <QStringList>

#include <array>
#include <memory>

// The database columns of the eight phone slots, in slot order.
inline constexpr const char* kImportPhoneKeys[8] = {"PHONE_WORK_1",   "PHONE_WORK_2",   "PHONE_WORK_3",
                                                   "PHONE_MOBILE_1", "PHONE_MOBILE_2", "PHONE_MOBILE_3",
                                                   "PHONE_HOME_1",   "PHONE_HOME_2"};

// The clients of an import run (DataClass 11): one item per data row with the client's name
// and up to eight phones (three work, three mobile, two home, as the client record has).
class TImportContact : public TImportObject {
public:
    TImportContact(const TImportColumnsEstate& columns, const TImportRunParams& run);

    void SetRepository(std::unique_ptr<TImportRepositoryContactInt> repository);
    TImportRepositoryContactInt* Repository() const { return m_repository.get(); }

    // The name and the phones: "Имя клиента" and "Телефоны клиента", else both from "Клиент".
    void ParseRow(const TCSVRow& row) override;
    // Finds the client by phone; merges the row's phones into a client that may be changed;
    // writes a new client, or an updated one whose phones changed. False when the client is
    // empty or may not be changed (an error of the item).
    bool Save(TekItemInt& item) override;

protected:
    void CreateFields() override;

private:
    enum Group { Work, Mobile, Home };
    void ReadName();
    void ReadPhones();
    void ClearPhones();
    // Places the ","-separated phones (at most 20; ERangeError beyond) in free slots.
    void PlacePhones(const QString& text);
    bool PlaceInGroup(Group group, const QString& phone);
    void WritePhoneFields();
    QString PhonesText() const;
    bool IsEmptyClient() const;

    std::unique_ptr<TImportRepositoryContactInt> m_repository;
    std::array<QString, 8> m_slots; // work 1-3, mobile 1-3, home 1-2
    // The placed phones as compared: eight at most, looked through rather than hashed.
    QStringList m_normalized;
    bool m_phonesChanged = false;
};
