#pragma once

#include "core/base/DataClasses.h"
#include "editing/base/EditFormObject.h"
#include "editing/base/EstateEditor.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QScrollArea;
class QSplitter;
class QToolBar;
class QTreeView;
class QTreeWidget;
class QVBoxLayout;
class TControlGroupManager;
class TDrawGrid;
class TObjectPhotoDVC;
class TEditFrame;
class TEditFrameEstate;
class TMatchCountGrid;
class TPanel;
class TViewObjectContacts;

// The edit window of estate offers (data classes 1, 3, 5, 7, 9) and demands (2, 4, ... 10): a
// navigator tree beside a scrolling data area of collapsible groups and frames, the client panel
// with the linked clients and the auto-search counts, the deal boxes with the archive question,
// the price question, the stamps written before posting, the rights transfer with the clients and
// the matching run after an offer's save.
//
// The kind-editor contract. A kind editor (one per data class) gives tables and rules; the window
// runs every handler of the edit data over them:
// - Its constructor passes its data class and record source; it is made through Create<T>() and
//   registered with SetEditFormMaker, as every editor (EditFormObject.h).
// - CreateKindForm: builds its groups in the data area in navigator order (AddGroup, then
//   AddEditLine for each line of controls), names the deal boxes "ckActive_Sale", "ckActive_Rent"
//   and "ckActive_Not" (and the total area edit "edSQUARE_HOUSE" when it has one), makes its frames
//   with AddFrame in the order the handlers visit them, and its own detail lists.
// - BindKindFields: binds its own fields (the window then binds the frames' and fills the
//   navigator: every group in order, a frame's own nodes at its group's place; FillNavigator may
//   be replaced, e.g. to add sub-groups).
// - UpdateControls: its enable and visibility rules (then RefreshFrames for the frames').
// - IsMatchRelevantChanged: MatchRelevantFields lists the fields whose change re-runs matching;
//   a kind with a further mark overrides it.
// - Optional: ValidateFrames (default every frame's Validate(multi-listing, 2) in order, stopping
//   at the first false), CheckFrameValues (default every frame's CheckValues), LoadKindExtra
//   (kind-specific loads after the clients), KindAfterLookups (before the frames' AfterLookups),
//   KindAfterCheck (before the archive question; false stops the save), KindBeforePost (after
//   the stamps, before the frames' BeforePost; false stops the save), KindAfterLoad (before the
//   frames, once the stored archive state, the note "laNote" and the caption are read). A
//   further deal box of the kind (exchange) gets the deal rule with SetControlHandler(box,
//   Click, DealBoxClicked).
// The window itself installs the edit data's events: the lookups, the new id (frames, clients,
// counts), the load (stored ACTIVE_NOT and grey states, note, caption, the frames shown and
// loaded in order, the clients, the counts, UpdateControls), modified and its reset (frames and
// clients), the offer-type rule and the frames' validation, the archive and price questions, the
// new record's ID, CODE, agent, agency, filial and REG_DT, the stamps and the frames' BeforePost,
// the clients' save, the frames' AfterSave and AfterCancel. The deal boxes' click rules are the
// window's too: offers tick "Архив" when neither sale nor rent is ticked and untick both when it
// is ticked; every click runs UpdateControls.
class TEditFormEstate : public TEditFormObject, public TEstateEditor {
    Q_OBJECT
public:
    ~TEditFormEstate() override;

    // 1 offer, 2 demand.
    quint8 Mode() const { return IsOfferClass() ? 1 : 2; }
    bool IsOffer() const override { return IsOfferClass(); }
    TEditDataEstate* EstateEditData() const override;
    TScrollNavigator* ScrollNavigator() const override { return m_navigator; }
    TSpinEdit* TotalAreaEdit() const override { return m_totalArea; }
    QLabel* CurrencyLabel() const override { return m_currencyLabel; }
    void SetCurrencyLabel(QLabel* label) override { m_currencyLabel = label; }
    void RefreshControls() override { UpdateControls(); }
    bool CheckPrice(QComboBox* currency, QWidget* priceEdit, double max, double min,
                    QWidget* secondEdit = nullptr) override;
    bool CheckCityReferences(QComboBox* region, QComboBox* city) override;
    void ExpandGroup(QWidget* groupBox, bool collapsed) override;
    void ToggleGroup(QWidget* groupBox);
    void ExpandAllGroups(bool collapsed);

    // Written before posting: EDIT_DT, a demand's ACTIVE_NOT, EDIT_AGENT_ID, a new record's
    // REG_DT, the activation dates when the archive state changed, LOCAL_CHANGE_TYPE and, for a
    // new copy of a private advert, the mark of its OBJECT_FROM_OWN row.
    void StampRecord();
    // False stops the save (the agent declined the archive question).
    bool ConfirmOfferArchive();
    bool ConfirmDemandArchive();
    // An archived record shows the deals it had (a price or rent given) as greyed boxes; greying
    // is no change of the record.
    void UpdateDealGreyStates();
    void UpdateCaption();
    // The match-count grid read again and shown; false when that failed (or there is none).
    bool RefreshMatchCounts();
    // The new-client dialog of the record's side; a created (or chosen existing) client is linked
    // with the status chosen there.
    void AddNewContactToObject(qint64 statusId, const QString& phones);

    // Matching-relevant fields changed since the load (true when the kind lists none).
    virtual bool IsMatchRelevantChanged();
    bool Save() override;
    void ChangeRight(int receiverId) override;
    void LoadWindowSize() override;
    void SaveWindowSize() override;

    // The commands.
    void WithdrawOffer();
    void WithdrawDemand();
    void CloneWithReport();
    void AutoMatchOn();
    void AutoMatchOff();
    void CheckMatches();
    void GoToAutoMatch();
    // The matching run of an offer with the counts read again; false (after the error box) when
    // it failed.
    bool RunAutoMatch();
    void AddClientFromList();
    void CreateNewClient();
    void ChangeClientStatus();
    void RemoveClient();
    void BuildingSchemeAction();
    void ShowBuildingScheme();
    void UpdateAutoMatchActions();

    bool AutoMatchSwitch = false;
    bool SavedSale = false;
    bool SavedRent = false;
    bool StoredActiveNot = false;

    TViewObjectContacts* Clients() const { return m_clients.get(); }
    TMatchCountGrid* MatchCounts() const { return m_matchCounts.get(); }
    const QList<TEditFrame*>& Frames() const { return m_frames; }

    // The named parts of the window.
    QTreeWidget* Navigator = nullptr;
    QScrollArea* DataScroll = nullptr;
    QWidget* ContactPanel = nullptr;
    QSplitter* NavigatorSplitter = nullptr;
    QSplitter* ContactSplitter = nullptr;
    QToolBar* tbContact = nullptr;
    QToolBar* tbAutoMatch = nullptr;
    QTreeView* gdContacts = nullptr;
    QTreeView* gdMatchObjects = nullptr;
    QCheckBox* ckActive_Sale = nullptr;
    QCheckBox* ckActive_Rent = nullptr;
    QCheckBox* ckActive_Not = nullptr;
    QLabel* laNote = nullptr;
    QAction* WithdrawAction = nullptr;
    QAction* BuildingSchemeAct = nullptr;
    QAction* AutoMatchMenuAction = nullptr;
    QAction* AutoMatchOnAction = nullptr;
    QAction* AutoMatchOffAction = nullptr;
    QAction* CheckMatchesAction = nullptr;
    QAction* GoToAutoMatchAction = nullptr;

protected:
    TEditFormEstate(TFormManager* manager, bool takeOverMode, quint8 sourceByte, qint64 id, qint64 cloneSourceId,
                    DataClass dataClass, const TRecordSource& source);

    // --- What a kind editor gives (see above) ---
    virtual void CreateKindForm() = 0;
    virtual void BindKindFields() = 0;
    virtual void FillNavigator();
    virtual bool ValidateFrames(bool publishToMultiListing);
    virtual bool CheckFrameValues();
    virtual void KindAfterLoad() {}
    virtual void KindAfterLookups() {}
    virtual bool KindAfterCheck() { return true; }
    virtual bool LoadKindExtra() { return true; }
    // Before posting, once the record is stamped and before the frames' BeforePost; false stops.
    virtual bool KindBeforePost() { return true; }
    // The fields whose change re-runs matching.
    QStringList MatchRelevantFields;

    // A collapsible group of the data area: a group box whose lines go into the returned content
    // panel with AddEditLine; its place in the navigator is its order.
    TPanel* AddGroup(const QString& boxName, const QString& title);
    // A frame made in its own group; the window runs it in the order frames were added.
    template <class TFrame, class... Args> TFrame* AddFrame(const QString& boxName, const QString& title,
                                                            Args&&... args) {
        TPanel* panel = AddGroup(boxName, title);
        auto* frame = new TFrame(panel, ObjectId(), GetDataClass(), UpdateTransaction(), std::forward<Args>(args)...);
        m_frames << frame;
        return frame;
    }
    // Binds a frame's fields now (among the kind's own); FormShow then binds only the others.
    void BindFrame(TEditFrame* frame);
    // The strip of the photos' first pictures beside the note, above the data area.
    TDrawGrid* AddFirstImagesStrip(TObjectPhotoDVC* photos);
    // The frames' UpdateControls, for the kind's UpdateControls.
    void RefreshFrames();
    // The deal boxes' click rule (for a kind's further deal box, e.g. exchange).
    void DealBoxClicked(QCheckBox* box);

    void BuildInterface() override;
    void BuildActions() override;
    void FormCreate() final;
    void FormShow() final;
    bool ShowStep() override;

private:
    bool IsOfferClass() const { return IsOfferDataClass(GetDataClass()); }
    void SetupNavigator();
    void SetupClientToolbar();
    void SetupAutoMatchToolbar();
    void SetupGroups();
    void FindDealBoxes();
    void InstallEditDataEvents();
    void ApplyDefaultFields();
    void fitDataWidth();
    void refitDataWidth();
    bool AfterLoad();
    bool NewRecord(bool noId);
    bool BeforePost();
    bool checked(const QCheckBox* box) const;
    void setChecked(QCheckBox* box, bool on);
    void restoreDeals();
    bool publishToMultiListing() const;
    bool eventFilter(QObject* watched, QEvent* event) override;

    std::unique_ptr<TControlGroupManager> m_groupManager;
    TScrollNavigator* m_navigator = nullptr;
    std::unique_ptr<TViewObjectContacts> m_clients;
    std::unique_ptr<TMatchCountGrid> m_matchCounts;
    QList<TEditFrame*> m_frames;
    QList<TEditFrame*> m_boundFrames;
    QList<QWidget*> m_groupBoxes;
    QWidget* m_dataContent = nullptr;
    QVBoxLayout* m_dataLayout = nullptr;
    TSpinEdit* m_totalArea = nullptr;
    QPointer<QLabel> m_currencyLabel;
    // A deal box's rule runs; the boxes it changes leave theirs.
    bool m_dealRuleRunning = false;
    // The layout as last loaded or saved.
    bool m_layoutLoaded = false;
    int m_width = 0;
    int m_height = 0;
    bool m_maximized = false;
    int m_navigatorWidth = 0;
    int m_contactWidth = 0;
};
