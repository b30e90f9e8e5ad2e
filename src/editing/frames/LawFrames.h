#pragma once

#include "editing/base/EditFrame.h"
#include "editing/frames/FrameBindings.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTreeView;
class TDateEdit;
class TDVDetail;
class TEditDataEstate;
class TObjectFileDVC;
class TPanel;
class TSpinEdit;
class TTimeEdit;

// The agency's service agreement with its files, as the offers' law frame and the demands' law
// frame show it: the kind, the number, the write and finish dates and the agreement files
// (FILE_TYPE 2). Agreements with a term (kinds 1153 and 1154) enable the rest; leaving a date
// box for another control warns about a finish date before the write date.
class TAgreementBlock : public QObject {
    Q_OBJECT
public:
    // Builds its lines into the frame; a heading, when given, stands above the first line.
    TAgreementBlock(TEditFrameEstate* frame, const QString& heading);
    ~TAgreementBlock() override;

    // Its rows of the frame's binding table, in binding order.
    std::vector<TFrameField> Rows();
    void UpdateControls(TEditDataEstate& data);
    // The date check after the focus left a date box for another control.
    void DateExit(QWidget* left, QWidget* now);

    QLabel* laHeading = nullptr;
    QLabel* laAgreement_id;
    QComboBox* cbAgreement_id;
    QLabel* laAgreement_Num;
    QLineEdit* edAgreement_Num;
    QLabel* laAGREEMENT_WRITE_DT;
    TDateEdit* dtAGREEMENT_WRITE_DT;
    QLabel* laAgreement_finish_Dt;
    QLabel* laAgreementTo;
    TDateEdit* dtAgreement_finish_Dt;
    QLabel* laDogFiles;
    QTreeView* gdDogFiles;
    QPushButton* btAddDogFile;
    QPushButton* btDeleteDogFile;
    TObjectFileDVC* DogFiles = nullptr;
    QList<QLabel*> Captions;

private:
    TEditFrameEstate* m_frame;
    std::unique_ptr<TDVDetail> m_files;
};

// Leaving one of an agreement's two dates (`left`) for the control `now`: when `now` is neither date
// (nor outside the window) and both dates are filled with the end before the signing, the agent is
// warned and the focus goes back to `left`. True when it warned.
bool CheckAgreementDates(QWidget* left, QWidget* now, const TDateEdit* written, const TDateEdit* finish);

// The legal part of every offer editor: the way of sale and the auction, the service agreement,
// the cadastral numbers, the deal kinds of commerce, ownership, encumbrance, land status,
// registered pensioners and children, the ownership period, the passports, the law-document
// checklist and the document scans.
class TfrObjectLaw : public TEditFrameEstate {
    Q_OBJECT
public:
    TfrObjectLaw(QWidget* panel, qint64 id, DataClass dataClass, fb::Transaction& transaction);
    ~TfrObjectLaw() override;

    void BindFields() override;
    void AddNavigatorNodes() override;
    bool LoadExtra() override;
    void UpdateControls() override;
    void AfterLoad(TEditDataSet& record) override;
    bool Validate(bool publishToMultiListing, quint8 flags) override;
    bool BeforePost() override;

    // The auction currency's text in the two currency labels.
    void cbAUCTION_CURRENCY_IDChange();

    TAgreementBlock* Agreement;

    QLabel* laPROJECT_DECLARATION_LINK;
    QLineEdit* edPROJECT_DECLARATION_LINK;
    QLabel* laREALIZATION_WAY_ID;
    QComboBox* cbREALIZATION_WAY_ID;
    TPanel* pnAuction;
    QLabel* laAUCTION_INITIAL_PRICE;
    TSpinEdit* edAUCTION_INITIAL_PRICE;
    QComboBox* cbAUCTION_CURRENCY_ID;
    TSpinEdit* edAUCTION_ADVANCE;
    QLabel* laAUCTION_ADVANCE_Currency;
    TSpinEdit* edAUCTION_STEP;
    QLabel* laAUCTION_STEP_Currency;
    QLineEdit* edAUCTION_TYPE;
    TDateEdit* dtAUCTION_DTTM;
    TTimeEdit* tmAUCTION_DTTM;
    QLineEdit* edAUCTION_LOCATION;
    TDateEdit* dtAUCTION_FILING_START;
    TDateEdit* dtAUCTION_FILING_FINISH;
    QLabel* laLaw;
    QLabel* SG_LAW;
    QLabel* laCADASTRAL_NUMBER;
    QLineEdit* edCADASTRAL_NUMBER;
    QLabel* laCADASTRAL_NUMBER_LAND;
    QLineEdit* edCADASTRAL_NUMBER_LAND;
    QLabel* laCADASTRAL_NUMBER_HOUSE;
    QLineEdit* edCADASTRAL_NUMBER_HOUSE;
    QLabel* laDeal;
    QCheckBox* ckdeal_rent;
    QCheckBox* ckdeal_subrent;
    QCheckBox* ckdeal_rent_buy;
    QCheckBox* ckdeal_sale;
    QLabel* laowner_type_id;
    QComboBox* cbowner_type_id;
    QLabel* laOWNER_PART;
    QLineEdit* edOWNER_PART;
    QLabel* laground_state_id;
    QComboBox* cbground_state_id;
    QLabel* laGROUND_USE_ALLOW;
    QPlainTextEdit* mmGROUND_USE_ALLOW;
    QLabel* laGROUND_USE_FACT;
    QPlainTextEdit* mmGROUND_USE_FACT;
    QLabel* laGROUND_RENT_PERIOD;
    QLineEdit* edGROUND_RENT_PERIOD;
    QLabel* laREPLANNING_ID;
    QComboBox* cbREPLANNING_ID;
    QLabel* laRECONSTRUCTION_ID;
    QComboBox* cbRECONSTRUCTION_ID;
    QLabel* laBUILDING_PERMISSION_ID;
    QComboBox* cbBUILDING_PERMISSION_ID;
    QLabel* laLAND_CONTRACT_ID;
    QComboBox* cbLAND_CONTRACT_ID;
    QLabel* laUSE_LIMITATION;
    QPlainTextEdit* mmUSE_LIMITATION;
    QLabel* laBUILDING_PERMISSION;
    QLineEdit* edBUILDING_PERMISSION;
    QLabel* laburden_id;
    QComboBox* cbburden_id;
    QLabel* laPENSIONER_REGISTER_ID;
    QComboBox* cbPENSIONER_REGISTER_ID;
    QLabel* laCHILD_OWNER_ID;
    QComboBox* cbCHILD_OWNER_ID;
    QLabel* laCHILD_OWNER_AGE;
    QLabel* laCHILD_OWNER_From;
    TSpinEdit* edCHILD_OWNER_MIN;
    QLabel* laCHILD_OWNER_To;
    TSpinEdit* edCHILD_OWNER_MAX;
    QLabel* laCHILD_OWNER_Years;
    QLabel* laCHILD_REGISTER_AGE;
    QLabel* laCHILD_REGISTER_From;
    TSpinEdit* edCHILD_REGISTER_MIN;
    QLabel* laCHILD_REGISTER_To;
    TSpinEdit* edCHILD_REGISTER_MAX;
    QLabel* laCHILD_REGISTER_Years;
    QLabel* laGUARDIANSHIP_ORDER_ID;
    QComboBox* cbGUARDIANSHIP_ORDER_ID;
    QLabel* laInsideListing;
    QLabel* SG_INSIDELISTING;
    QLabel* laOWNED_SINCE_DT;
    TDateEdit* dtOWNED_SINCE_DT;
    QLabel* laCADASTRAL_PASSPORT_ID;
    QComboBox* cbCADASTRAL_PASSPORT_ID;
    QLabel* laCADASTRAL_PASSPORT_TYPE_ID;
    QComboBox* cbCADASTRAL_PASSPORT_TYPE_ID;
    QLabel* laTECHNICAL_PASSPORT_ID;
    QComboBox* cbTECHNICAL_PASSPORT_ID;
    QLabel* laObjectLawDocs;
    QTreeView* gdObjectLawDocs;
    QLabel* laLawDocFiles;
    QTreeView* gdLawDocFiles;
    QPushButton* btAddLawDocFile;
    QPushButton* btDeleteLawDocFile;
    QLabel* laLAW_DOCUMENTS;
    QPlainTextEdit* mmLAW_DOCUMENTS;

private:
    std::unique_ptr<TDVDetail> m_lawDocs;
    std::unique_ptr<TDVDetail> m_scans;
};

// The demands' law frame: the service agreement with its files and, for commerce, the wished
// deal kinds.
class TfrDemandLaw : public TEditFrameEstate {
    Q_OBJECT
public:
    TfrDemandLaw(QWidget* panel, qint64 id, DataClass dataClass, fb::Transaction& transaction);

    void BindFields() override;
    void AddNavigatorNodes() override;
    void UpdateControls() override;

    TAgreementBlock* Agreement;
    QLabel* laDeal;
    QCheckBox* ckdeal_rent;
    QCheckBox* ckdeal_subrent;
    QCheckBox* ckdeal_rent_buy;
    QCheckBox* ckdeal_sale;
};

// The attached files (FILE_TYPE 1) and web links (LINK_TYPE 1) of a demand.
class TfrDemandFile : public TEditFrameEstate {
    Q_OBJECT
public:
    TfrDemandFile(QWidget* panel, qint64 id, DataClass dataClass, fb::Transaction& transaction);
    ~TfrDemandFile() override;

    void BindFields() override;
    bool LoadExtra() override;

    // Its own, which the demand editors read after LoadExtra.
    bool LoadError = false;

    QLabel* laFiles;
    QTreeView* gdFiles;
    QPushButton* btAddFile;
    QPushButton* btDeleteFile;
    QLabel* laWebLinks;
    QTreeView* gdWebLinks;
    QPushButton* btAddWebLink;
    QPushButton* btEditWebLink;
    QPushButton* btDeleteWebLink;

private:
    std::unique_ptr<TDVDetail> m_files;
    std::unique_ptr<TDVDetail> m_links;
};

// The deal-kind line of commerce: "Вид сделки" with its four boxes, made into the frame.
void AddDealKindLine(QWidget* frame, const QString& caption, QLabel** label, QCheckBox** rent, QCheckBox** subrent,
                     QCheckBox** rentBuy, QCheckBox** sale);
// A list with its buttons stacked at its right, under an optional heading: one line.
TPanel* AddListLine(QWidget* frame, QLabel* heading, QLabel* caption, QWidget* list,
                    const QList<QWidget*>& buttons);
