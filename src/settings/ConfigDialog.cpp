#include "settings/ConfigDialog.h"

#include "core/base/CoreServices.h"
#include "core/base/DataClasses.h"
#include "core/base/ErrorLog.h"
#include "core/base/Progress.h"
#include "core/base/ReferenceIds.h"
#include "core/base/ServerLink.h"
#include "core/base/SyncServices.h"
#include "core/data/CurrentUser.h"
#include "core/data/Data.h"
#include "core/data/Pictures.h"
#include "core/data/ProgramSettings.h"
#include "core/data/ProxyPasswordKey.h"
#include "core/data/PublicLevels.h"
#include "core/data/References.h"
#include "core/data/ReferenceStrings.h"
#include "core/ui/MessageDialog.h"
#include "framework/choice/CheckedComboBox.h"
#include "framework/choice/TreeViewParam.h"
#include "platform/Exceptions.h"
#include "platform/MessageBox.h"
#include "settings/DefaultEditFields.h"
#include "settings/PublicLevelEditor.h"

#include "firebird/Error.h"

#include <QBuffer>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QRadioButton>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QStorageInfo>
#include <QTreeView>
#include <QScrollBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <string_view>

namespace {

const QString kDefault = QStringLiteral("DEFAULT");
const QString kWatermark = QStringLiteral("WATERMARK");

// The five kinds of the exposition and openness-level pages, in page order.
struct Kind {
    const char* node;     // node caption
    const char* genitive; // "Настройка уровней открытости для ..."
    const char* pageName; // suffix of the default-level page
    const char* expositionName;
    int offer;
    int demand;
};
const Kind kKinds[5] = {
    {"Квартиры", "Квартир", "FLAT", "Flat", 3, 4},
    {"Дома и коттеджи", "Домов и коттеджей", "HOUSE", "House", 5, 6},
    {"Гаражи", "Гаражей", "GARAGE", "Garage", 7, 8},
    {"Земельные участки", "Земельных участков", "LAND", "Land", 9, 10},
    {"Коммерческая недвижимость", "Коммерческой недвижимости", "Commerce", "Commerce", 1, 2},
};

QString text(const char* s) {
    return QString::fromUtf8(s);
}

// "COMMERCE_DEMAND" -> "CommerceDemand".
QString camel(const QString& table) {
    QString out;
    for (const QString& part : table.split(u'_'))
        out += part.left(1).toUpper() + part.mid(1).toLower();
    return out;
}

// A folder text with the trailing separator.
QString withSeparator(const QString& folder) {
    return folder.isEmpty() || folder.endsWith(u'/') ? folder : folder + u'/';
}

QImage makeExamplePhoto() {
    QImage photo(320, 240, QImage::Format_RGB32);
    QPainter p(&photo);
    QLinearGradient sky(0, 0, 0, 160);
    sky.setColorAt(0, QColor(120, 170, 230));
    sky.setColorAt(1, QColor(210, 230, 250));
    p.fillRect(0, 0, 320, 160, sky);
    p.fillRect(0, 160, 320, 80, QColor(110, 150, 90));
    p.fillRect(90, 80, 140, 110, QColor(200, 170, 130));
    p.setBrush(QColor(150, 60, 50));
    p.setPen(Qt::NoPen);
    p.drawPolygon(QPolygon({QPoint(80, 85), QPoint(160, 35), QPoint(240, 85)}));
    p.fillRect(145, 140, 30, 50, QColor(90, 60, 40));
    p.fillRect(105, 100, 30, 25, QColor(170, 210, 240));
    p.fillRect(185, 100, 30, 25, QColor(170, 210, 240));
    return photo;
}

QLabel* label(QWidget* parent, const QString& caption, const QString& name = {}) {
    auto* l = new QLabel(caption, parent);
    if (!name.isEmpty())
        l->setObjectName(name);
    return l;
}

template <typename W> W* named(W* w, const QString& name) {
    w->setObjectName(name);
    return w;
}

QCheckBox* check(QWidget* parent, const QString& name, const QString& caption) {
    return named(new QCheckBox(caption, parent), name);
}

QTreeView* treeGrid(QWidget* parent, const QString& name) {
    auto* tree = named(new QTreeView(parent), name);
    tree->setHeaderHidden(true);
    tree->setRootIsDecorated(false);
    return tree;
}

QTreeWidget* levelGrid(QWidget* parent, const QString& name) {
    auto* grid = named(new QTreeWidget(parent), name);
    grid->setHeaderHidden(true);
    grid->setRootIsDecorated(false);
    return grid;
}

template <typename F> bool logged(F&& body) {
    try {
        return body();
    } catch (const Exception& e) {
        WriteErrorLog(QString(), &e, true);
    } catch (const fb::Error& e) {
        WriteErrorLog(QString(), &e, true);
    }
    return false;
}

} // namespace

// --- Helpers of other subsystems' vocabulary -----------------------------------------------

bool ProxyFromEnvironment(const std::function<QString(const char*)>& environment, QString& host, int& port,
                          bool& portValid) {
    QString value;
    for (const char* name : {"https_proxy", "HTTPS_PROXY", "http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) {
        value = environment(name).trimmed();
        if (!value.isEmpty())
            break;
    }
    if (value.isEmpty())
        return false;
    // "scheme://user:password@host:port/" -> "host:port".
    const int scheme = value.indexOf(QStringLiteral("://"));
    if (scheme >= 0)
        value = value.mid(scheme + 3);
    value = value.section(u'/', 0, 0);
    const int at = value.lastIndexOf(u'@');
    if (at >= 0)
        value = value.mid(at + 1);
    portValid = true;
    const int colon = value.indexOf(u':');
    if (colon < 0) {
        host = value;
        port = 0;
        return true;
    }
    host = value.left(colon);
    bool ok = false;
    const int number = value.mid(colon + 1).toInt(&ok);
    if (ok)
        port = number;
    portValid = ok;
    return true;
}

// --- TfmConfig ---------------------------------------------------------------------------

TfmConfig::TfmConfig(QWidget* owner, TDM& dm, bool networkOnly)
    : TParentedForm(owner), m_dm(dm), m_networkOnly(networkOnly),
      m_restricted(networkOnly || !CurrentUser().LocalAccess), m_admin(CurrentUser().IsAdmin) {
    setObjectName(QStringLiteral("fmConfig"));
    setWindowTitle(QStringLiteral("Настройки"));
    resize(ScaleValue(860), ScaleValue(560));

    environment = [](const char* name) { return qEnvironmentVariable(name); };
    chooseFolder = [](QWidget* o) {
        return QFileDialog::getExistingDirectory(o, QStringLiteral("Папка файлов документов"));
    };
    choosePictureFile = [](QWidget* o) {
        return QFileDialog::getOpenFileName(o, QStringLiteral("Загрузить изображение ..."), QString(),
                                            PictureFileFilter());
    };
    levelEditor = [this](QWidget* o, qint64& id, const QString& name, int dc, bool editable, bool copy) {
        return ShowPublicLevelEditor(o, m_dm, id, name, dc, editable, copy);
    };
    defaultFieldsEditor = [this](QWidget* o, int dc, QString& value) {
        return ShowDefaultFieldsEditor(o, m_dm, dc, value);
    };

    tvConfigNavigator = named(new QTreeWidget(this), QStringLiteral("tvConfigNavigator"));
    tvConfigNavigator->setHeaderHidden(true);
    tvConfigNavigator->setFixedWidth(ScaleValue(240));
    auto* pagesHost = new QWidget(this);
    m_pagesHost = pagesHost;
    auto* pages = new QVBoxLayout(pagesHost);
    pages->setContentsMargins(0, 0, 0, 0);
    buildPages(pages);

    btOk = named(new QPushButton(QStringLiteral("OK"), this), QStringLiteral("btOk"));
    btOk->setDefault(true);
    btCancel = named(new QPushButton(QStringLiteral("Отмена"), this), QStringLiteral("btCancel"));
    btApply = named(new QPushButton(QStringLiteral("Применить"), this), QStringLiteral("btApply"));
    connect(btOk, &QPushButton::clicked, this, &TfmConfig::btOkClick);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btApply, &QPushButton::clicked, this, &TfmConfig::btApplyClick);

    auto* body = new QHBoxLayout;
    body->addWidget(tvConfigNavigator);
    body->addWidget(pagesHost, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btOk);
    buttons->addWidget(btCancel);
    buttons->addWidget(btApply);
    auto* main = new QVBoxLayout(this);
    main->addLayout(body, 1);
    main->addLayout(buttons);

    m_params = std::make_unique<TConfigParamList>(m_dm, this);
    m_params->AfterRefill = [this] { afterRefill(); };
    m_params->AfterLoad = [this] { return afterLoad(); };
    m_params->BeforeSave = [this] { return beforeSave(); };
    m_params->AfterSave = [this] { return afterSave(); };
    m_navigator = std::make_unique<TConfigNavigator>(tvConfigNavigator, this);
    m_objectLevels = std::make_unique<TPublicLevelList>(m_dm.DBUpdateTransaction);
    m_demandLevels = std::make_unique<TPublicLevelList>(m_dm.DBUpdateTransaction);
    m_examplePhoto = makeExamplePhoto();

    for (QLabel* l : laMultiListing)
        l->setText(u"В "_qs + TProgramSettings::MultiListingCaption + u':');
}

TfmConfig::~TfmConfig() {
    // The bindings go before the controls they watch.
    m_params.reset();
    m_navigator.reset();
}

QWidget* TfmConfig::page(QVBoxLayout* pages, const QString& name, int helpContext) {
    auto* p = named(new QWidget(this), name);
    p->setProperty("HelpContext", helpContext);
    p->hide();
    pages->addWidget(p);
    return p;
}

void TfmConfig::buildPages(QVBoxLayout* pages) {
    // Основные.
    pnCommon = page(pages, QStringLiteral("pnCommon"), 701);
    {
        auto* v = new QVBoxLayout(pnCommon);
        gbCommon = named(new QGroupBox(QStringLiteral("Основные"), pnCommon), QStringLiteral("gbCommon"));
        auto* g = new QVBoxLayout(gbCommon);
        ckCHECK_EXPOSITION = check(gbCommon, QStringLiteral("ckCHECK_EXPOSITION"),
                                   QStringLiteral("Выводить запрос на подтверждение актуальности"));
        ckSHOW_IN_VIEW_FILTER = check(gbCommon, QStringLiteral("ckSHOW_IN_VIEW_FILTER"),
                                      QStringLiteral("Отображать форму поиска над таблицами"));
        ckSHOW_OBJECT_CONTACT = check(gbCommon, QStringLiteral("ckSHOW_OBJECT_CONTACT"),
                                      QStringLiteral("Разрешать показывать клиентов в списке объектов"));
        ckEXPORT_CONTACT = check(gbCommon, QStringLiteral("ckEXPORT_CONTACT"),
                                 QStringLiteral("Разрешать экспорт клиентов в Excel"));
        ckAUTO_PCLINK =
            check(gbCommon, QStringLiteral("ckAUTO_PCLINK"),
                  QStringLiteral("Разрешить пользователям вход в программу без прикрепления к компьютеру"));
        for (QCheckBox* c : {ckCHECK_EXPOSITION, ckSHOW_IN_VIEW_FILTER, ckSHOW_OBJECT_CONTACT, ckEXPORT_CONTACT,
                             ckAUTO_PCLINK})
            g->addWidget(c);
        v->addWidget(gbCommon);

        auto* gbSection = new QGroupBox(QStringLiteral("При запуске программы открывать раздел"), pnCommon);
        auto* s = new QVBoxLayout(gbSection);
        rbSection1 = named(new QRadioButton(gbSection), QStringLiteral("rbSection1"));
        rbSection2 = named(new QRadioButton(gbSection), QStringLiteral("rbSection2"));
        rbSection3 = named(new QRadioButton(gbSection), QStringLiteral("rbSection3"));
        for (QRadioButton* r : {rbSection1, rbSection2, rbSection3})
            s->addWidget(r);
        v->addWidget(gbSection);

        auto* gbAccess = new QGroupBox(QStringLiteral("Доступ коллег к новым записям"), pnCommon);
        auto* a = new QGridLayout(gbAccess);
        cbOBJECT_ACCESS_AGENT_IDS = named(new TekCheckedComboBox(gbAccess), QStringLiteral("cbOBJECT_ACCESS_AGENT_IDS"));
        cbDEMAND_ACCESS_AGENT_IDS = named(new TekCheckedComboBox(gbAccess), QStringLiteral("cbDEMAND_ACCESS_AGENT_IDS"));
        ckAPPLY_OBJECT_ACCESS_AGENT_IDS = check(gbAccess, QStringLiteral("ckAPPLY_OBJECT_ACCESS_AGENT_IDS"),
                                                QStringLiteral("Применять также при получении прав на объекты"));
        ckAPPLY_DEMAND_ACCESS_AGENT_IDS = check(gbAccess, QStringLiteral("ckAPPLY_DEMAND_ACCESS_AGENT_IDS"),
                                                QStringLiteral("Применять также при получении прав на заявки"));
        ckSET_OBJECT_ACCESS_AGENT_IDS = check(gbAccess, QStringLiteral("ckSET_OBJECT_ACCESS_AGENT_IDS"),
                                              QStringLiteral("Применить к уже созданным объектам"));
        ckSET_DEMAND_ACCESS_AGENT_IDS = check(gbAccess, QStringLiteral("ckSET_DEMAND_ACCESS_AGENT_IDS"),
                                              QStringLiteral("Применить к уже созданным заявкам"));
        a->addWidget(label(gbAccess, QStringLiteral("В объектах:")), 0, 0);
        a->addWidget(cbOBJECT_ACCESS_AGENT_IDS, 0, 1);
        a->addWidget(ckAPPLY_OBJECT_ACCESS_AGENT_IDS, 1, 1);
        a->addWidget(ckSET_OBJECT_ACCESS_AGENT_IDS, 2, 1);
        a->addWidget(label(gbAccess, QStringLiteral("В заявках:")), 3, 0);
        a->addWidget(cbDEMAND_ACCESS_AGENT_IDS, 3, 1);
        a->addWidget(ckAPPLY_DEMAND_ACCESS_AGENT_IDS, 4, 1);
        a->addWidget(ckSET_DEMAND_ACCESS_AGENT_IDS, 5, 1);
        v->addWidget(gbAccess);
        v->addStretch();
        for (TekCheckedComboBox* box : {cbOBJECT_ACCESS_AGENT_IDS, cbDEMAND_ACCESS_AGENT_IDS}) {
            connect(box, &TekCheckedComboBox::clicked, this, [this, box] { accessClicked(box); });
            // "Все" ticked stands for everybody.
            box->OnCalcText = [](TekCheckedComboBox* sender, QString& shown) {
                if (sender->count() > 0 && sender->GetChecked(0) && sender->itemText(0) == u"Все"_qs)
                    shown = sender->itemText(0);
            };
        }
    }

    // Единицы измерения.
    pnUnits = page(pages, QStringLiteral("pnUnits"), 702);
    {
        auto* v = new QGridLayout(pnUnits);
        tvCurrency_Id = treeGrid(pnUnits, QStringLiteral("tvCurrency_Id"));
        tvLiving_Rent_Period_Id = treeGrid(pnUnits, QStringLiteral("tvLiving_Rent_Period_Id"));
        tvCommerce_Rent_Period_Id = treeGrid(pnUnits, QStringLiteral("tvCommerce_Rent_Period_Id"));
        tvSquare_Ground_Unit_id = treeGrid(pnUnits, QStringLiteral("tvSquare_Ground_Unit_id"));
        v->addWidget(label(pnUnits, QStringLiteral("Валюта по умолчанию")), 0, 0);
        v->addWidget(tvCurrency_Id, 1, 0);
        v->addWidget(label(pnUnits, QStringLiteral("Единица площади для земельных участков по умолчанию")), 0, 1);
        v->addWidget(tvSquare_Ground_Unit_id, 1, 1);
        v->addWidget(label(pnUnits, QStringLiteral("Для жилой недвижимости:")), 2, 0);
        v->addWidget(tvLiving_Rent_Period_Id, 3, 0);
        v->addWidget(label(pnUnits, QStringLiteral("Для коммерческой недвижимости:")), 2, 1);
        v->addWidget(tvCommerce_Rent_Period_Id, 3, 1);
    }

    // Местоположение.
    pnLocation = page(pages, QStringLiteral("pnLocation"), 703);
    {
        auto* f = new QFormLayout(pnLocation);
        cbRegion_Id = named(new QComboBox(pnLocation), QStringLiteral("cbRegion_Id"));
        cbSubRegion_Id = named(new QComboBox(pnLocation), QStringLiteral("cbSubRegion_Id"));
        cbCity_Id = named(new QComboBox(pnLocation), QStringLiteral("cbCity_Id"));
        f->addRow(QStringLiteral("Регион:"), cbRegion_Id);
        f->addRow(QStringLiteral("Район региона (Населенный пункт):"), cbSubRegion_Id);
        f->addRow(QStringLiteral("Город:"), cbCity_Id);
        connect(cbRegion_Id, &QComboBox::activated, this, [this] { regionChanged(); });
        connect(cbSubRegion_Id, &QComboBox::activated, this, [this] { subRegionChanged(); });
        connect(cbCity_Id, &QComboBox::activated, this, [this] { cityChanged(); });
    }

    // Публикация.
    pnPublish = page(pages, QStringLiteral("pnPublish"), 709);
    {
        auto* v = new QVBoxLayout(pnPublish);
        gbPublish = named(new QGroupBox(QStringLiteral("Публиковать по умолчанию в"), pnPublish),
                          QStringLiteral("gbPublish"));
        auto* g = new QVBoxLayout(gbPublish);
        tvPUBLISH_PARTNER_IDS = treeGrid(gbPublish, QStringLiteral("tvPUBLISH_PARTNER_IDS"));
        g->addWidget(tvPUBLISH_PARTNER_IDS);
        v->addWidget(gbPublish);
        v->addStretch();
    }

    // Поля по умолчанию.
    pnEditDefault = page(pages, QStringLiteral("pnEditDefault"), 711);
    {
        auto* g = new QGridLayout(pnEditDefault);
        for (int dc = 1; dc <= 10; ++dc) {
            const QString name = camel(DataClassToTableName(DataClass(dc)));
            auto* edit = named(new QLineEdit(pnEditDefault), u"edDefaultFields"_qs + name);
            edit->hide();
            auto* button = named(new QPushButton(QStringLiteral("Настроить"), pnEditDefault), u"btEditDefault"_qs + name);
            connect(button, &QPushButton::clicked, this, [this, dc] { editDefaultFields(dc); });
            edDefaultFields.insert(dc, edit);
            btEditDefault.insert(dc, button);
            g->addWidget(label(pnEditDefault, DataClassCaption(dc)), dc - 1, 0);
            g->addWidget(button, dc - 1, 1);
        }
        g->setRowStretch(10, 1);
    }

    // Водяные знаки.
    pnWatermark = page(pages, QStringLiteral("pnWatermark"), 701);
    {
        auto* g = new QGridLayout(pnWatermark);
        ckUseWatermark = check(pnWatermark, QStringLiteral("ckUseWatermark"), QStringLiteral("Вставлять водяной знак"));
        btLoadWaterMark = named(new QPushButton(QStringLiteral("Загрузить водяной знак"), pnWatermark),
                                QStringLiteral("btLoadWaterMark"));
        laOpacity = label(pnWatermark, QStringLiteral("Коэфициент непрозрачности:"), QStringLiteral("laOpacity"));
        trOpacity = named(new QSlider(Qt::Horizontal, pnWatermark), QStringLiteral("trOpacity"));
        trOpacity->setRange(0, 255);
        ckTransparentBackground =
            check(pnWatermark, QStringLiteral("ckTransparentBackground"), QStringLiteral("Прозрачный фон"));
        laPosition = label(pnWatermark, QStringLiteral("Позиция:"), QStringLiteral("laPosition"));
        auto position = [this](const QString& name, const QString& caption) {
            auto* b = named(new QPushButton(caption, pnWatermark), name);
            b->setCheckable(true);
            b->setAutoExclusive(true);
            return b;
        };
        btLeftTop = position(QStringLiteral("btLeftTop"), QStringLiteral("сверху  слева"));
        btRightTop = position(QStringLiteral("btRightTop"), QStringLiteral("   сверху справа"));
        btCenter = position(QStringLiteral("btCenter"), QStringLiteral("в центре"));
        btLeftBottom = position(QStringLiteral("btLeftBottom"), QStringLiteral("снизу    слева"));
        btRightBottom = position(QStringLiteral("btRightBottom"), QStringLiteral("снизу справа"));
        imPreview = label(pnWatermark, QString(), QStringLiteral("imPreview"));
        g->addWidget(ckUseWatermark, 0, 0, 1, 3);
        g->addWidget(btLoadWaterMark, 1, 0, 1, 3);
        g->addWidget(laOpacity, 2, 0);
        g->addWidget(trOpacity, 2, 1, 1, 2);
        g->addWidget(ckTransparentBackground, 3, 0, 1, 3);
        g->addWidget(laPosition, 4, 0);
        g->addWidget(btLeftTop, 5, 0);
        g->addWidget(btRightTop, 5, 2);
        g->addWidget(btCenter, 6, 1);
        g->addWidget(btLeftBottom, 7, 0);
        g->addWidget(btRightBottom, 7, 2);
        g->addWidget(imPreview, 0, 3, 8, 1);
        g->setRowStretch(8, 1);
        connect(ckUseWatermark, &QCheckBox::clicked, this, [this] { useWatermarkClicked(); });
        connect(btLoadWaterMark, &QPushButton::clicked, this, &TfmConfig::btLoadWaterMarkClick);
        connect(trOpacity, &QSlider::valueChanged, this, [this] { updateWatermark(); });
        connect(ckTransparentBackground, &QCheckBox::toggled, this, [this] { updateWatermark(); });
        connect(btLeftTop, &QPushButton::clicked, this, [this] { setPosition(0, 0); });
        connect(btRightTop, &QPushButton::clicked, this, [this] { setPosition(2, 0); });
        connect(btCenter, &QPushButton::clicked, this, [this] { setPosition(1, 1); });
        connect(btLeftBottom, &QPushButton::clicked, this, [this] { setPosition(0, 2); });
        connect(btRightBottom, &QPushButton::clicked, this, [this] { setPosition(2, 2); });
    }

    // Сроки актуальности and the default levels, one page per kind.
    QWidget** exposition[5] = {&pnExpositionFlat, &pnExpositionHouse, &pnExpositionGarage, &pnExpositionLand,
                               &pnExpositionCommerce};
    QWidget** defaults[5] = {&pnDefaultPublicLevelFLAT, &pnDefaultPublicLevelHOUSE, &pnDefaultPublicLevelGARAGE,
                             &pnDefaultPublicLevelLAND, &pnDefaultPublicLevelCommerce};
    for (int k = 0; k < 5; ++k) {
        const Kind& kind = kKinds[k];
        QWidget* p = page(pages, u"pnExposition"_qs + text(kind.expositionName), 710);
        *exposition[k] = p;
        auto* g = new QGridLayout(p);
        const struct {
            int dc;
            const char* suffix;
            const char* caption;
        } rows[4] = {{kind.offer, "_SALE", "Продажа:"},
                     {kind.offer, "_RENT", "Аренда:"},
                     {kind.demand, "_SALE", "Купить:"},
                     {kind.demand, "_RENT", "Арендовать:"}};
        g->addWidget(label(p, QStringLiteral("Объекты:")), 0, 0);
        g->addWidget(label(p, QStringLiteral("Заявки:")), 3, 0);
        for (int r = 0; r < 4; ++r) {
            const QString key = DataClassToTableName(DataClass(rows[r].dc)) + text(rows[r].suffix);
            auto* spin = named(new QSpinBox(p), u"edEXPOSITION_"_qs + key);
            spin->setRange(1, 365);
            edExposition.insert(key, spin);
            const int row = r < 2 ? r + 1 : r + 2;
            g->addWidget(label(p, text(rows[r].caption)), row, 1);
            g->addWidget(spin, row, 2);
            g->addWidget(label(p, QStringLiteral("дней")), row, 3);
        }
        g->setRowStretch(6, 1);
        g->setColumnStretch(4, 1);

        QWidget* d = page(pages, u"pnDefaultPublicLevel"_qs + text(kind.pageName), 704);
        *defaults[k] = d;
        auto* dv = new QVBoxLayout(d);
        for (int dc : {kind.offer, kind.demand}) {
            auto* box = new QGroupBox(IsOfferDataClass(dc) ? QStringLiteral("Объекты") : QStringLiteral("Заявки"), d);
            auto* f = new QFormLayout(box);
            const QString table = DataClassToTableName(DataClass(dc));
            for (const char* channel : {"_AGENT", "_WEB", "_MLS"}) {
                const QString key = table + text(channel);
                auto* combo = named(new QComboBox(box), u"cbPL_"_qs + key);
                cbPL.insert(key, combo);
                QLabel* caption = label(box, channel == std::string_view("_AGENT") ? QStringLiteral("Для агентства:")
                                             : channel == std::string_view("_WEB") ? QStringLiteral("В интернет:")
                                                                                   : QStringLiteral("В мультилистинг:"));
                if (channel == std::string_view("_MLS"))
                    laMultiListing << caption;
                f->addRow(caption, combo);
            }
            dv->addWidget(box);
        }
        dv->addStretch();
    }

    // Настройка уровней открытости: one page for the five kinds.
    pnConfigPublicLevel = page(pages, QStringLiteral("pnConfigPublicLevel"), 705);
    {
        auto* v = new QVBoxLayout(pnConfigPublicLevel);
        gbConfigPublicLevel = named(new QGroupBox(pnConfigPublicLevel), QStringLiteral("gbConfigPublicLevel"));
        auto* g = new QGridLayout(gbConfigPublicLevel);
        gdConfigPublicLevelObject = levelGrid(gbConfigPublicLevel, QStringLiteral("gdConfigPublicLevelObject"));
        gdConfigPublicLevelDemand = levelGrid(gbConfigPublicLevel, QStringLiteral("gdConfigPublicLevelDemand"));
        const char* actions[4] = {"Добавить новый", "Клонировать", "Редактировать", "Удалить"};
        for (int side = 0; side < 2; ++side) {
            QTreeWidget* grid = side ? gdConfigPublicLevelDemand : gdConfigPublicLevelObject;
            g->addWidget(label(gbConfigPublicLevel, side ? QStringLiteral("Заявки") : QStringLiteral("Объекты")), 0,
                         side);
            g->addWidget(grid, 1, side);
            auto* row = new QHBoxLayout;
            for (int a = 0; a < 4; ++a) {
                auto* b = new QPushButton(text(actions[a]), gbConfigPublicLevel);
                b->setObjectName((side ? u"btDemandLevel"_qs : u"btObjectLevel"_qs) + QString::number(a));
                connect(b, &QPushButton::clicked, this, [this, side, a] { levelAction(side == 1, a); });
                row->addWidget(b);
            }
            g->addLayout(row, 2, side);
            connect(grid, &QTreeWidget::itemDoubleClicked, this, [this, side] { levelAction(side == 1, 2); });
        }
        v->addWidget(gbConfigPublicLevel);
    }

    // Настройки сети.
    pnNet = page(pages, QStringLiteral("pnNet"), 707);
    {
        auto* v = new QVBoxLayout(pnNet);
        pnWarning = named(new QFrame(pnNet), QStringLiteral("pnWarning"));
        pnWarning->setFrameShape(QFrame::StyledPanel);
        auto* w = new QVBoxLayout(pnWarning);
        auto* warning = label(pnWarning, QStringLiteral(
            "Внимание!!! Программа не может получить доступ к интернет. Возможно программа заблокирована "
            "антивирусом или в Вашей организации используется прокси-сервер. Укажите настройки прокси в форме "
            "ниже и попробуйте войти в программу снова."));
        warning->setWordWrap(true);
        w->addWidget(warning);
        pnWarning->setVisible(m_networkOnly);
        v->addWidget(pnWarning);

        auto* gbProxy = new QGroupBox(QStringLiteral("Прокси-сервер"), pnNet);
        auto* f = new QFormLayout(gbProxy);
        edProxy_Host = named(new QLineEdit(gbProxy), QStringLiteral("edProxy_Host"));
        edProxy_Host->setMaxLength(200);
        edProxy_Port = named(new QLineEdit(gbProxy), QStringLiteral("edProxy_Port"));
        edProxy_Port->setValidator(new QIntValidator(1, 65535, edProxy_Port));
        edProxy_Username = named(new QLineEdit(gbProxy), QStringLiteral("edProxy_Username"));
        edProxy_Username->setMaxLength(50);
        edProxy_Password = named(new QLineEdit(gbProxy), QStringLiteral("edProxy_Password"));
        edProxy_Password->setMaxLength(50);
        edProxy_Password->setEchoMode(QLineEdit::Password);
        btGetProxyFromReestr = named(new QPushButton(QStringLiteral("Взять из настроек Windows"), gbProxy),
                                     QStringLiteral("btGetProxyFromReestr"));
        connect(btGetProxyFromReestr, &QPushButton::clicked, this, &TfmConfig::btGetProxyFromReestrClick);
        f->addRow(QStringLiteral("Сервер:"), edProxy_Host);
        f->addRow(QStringLiteral("Порт:"), edProxy_Port);
        f->addRow(QStringLiteral("Пользователь:"), edProxy_Username);
        f->addRow(QStringLiteral("Пароль:"), edProxy_Password);
        f->addRow(QString(), btGetProxyFromReestr);
        v->addWidget(gbProxy);

        gbDirectories = named(new QGroupBox(QStringLiteral("Документы"), pnNet), QStringLiteral("gbDirectories"));
        auto* d = new QGridLayout(gbDirectories);
        edDirectories_Documents = named(new QLineEdit(gbDirectories), QStringLiteral("edDirectories_Documents"));
        edDirectories_Documents->setMaxLength(200);
        btDirectories = named(new QPushButton(QStringLiteral("Обзор..."), gbDirectories), QStringLiteral("btDirectories"));
        ckDirectories_Default = check(gbDirectories, QStringLiteral("ckDirectories_Default"),
                                      QStringLiteral("Хранить файлы документов в папке с программой"));
        d->addWidget(label(gbDirectories, QStringLiteral("Папка файлов документов:")), 0, 0, 1, 2);
        d->addWidget(edDirectories_Documents, 1, 0);
        d->addWidget(btDirectories, 1, 1);
        d->addWidget(ckDirectories_Default, 2, 0, 1, 2);
        v->addWidget(gbDirectories);
        connect(ckDirectories_Default, &QCheckBox::clicked, this, [this](bool on) {
            if (on)
                edDirectories_Documents->setText(ProgramSettings().ProgramFolder);
        });
        connect(edDirectories_Documents, &QLineEdit::textEdited, this, [this] {
            if (edDirectories_Documents->hasFocus())
                ckDirectories_Default->setChecked(false);
        });
        connect(edDirectories_Documents, &QLineEdit::editingFinished, this, [this] {
            const QString t = edDirectories_Documents->text();
            if (!t.isEmpty() && !t.endsWith(u'/'))
                edDirectories_Documents->setText(withSeparator(t));
        });
        connect(btDirectories, &QPushButton::clicked, this, [this] {
            const QString folder = chooseFolder ? chooseFolder(this) : QString();
            if (!folder.isEmpty())
                edDirectories_Documents->setText(withSeparator(folder));
        });

        ckInternet_Slow = check(pnNet, QStringLiteral("ckInternet_Slow"),
                                QStringLiteral("Медленное (не стабильное) интернет соединение"));
        v->addWidget(ckInternet_Slow);
        v->addStretch();
    }

    // Облачная АТС.
    pnPBX = page(pages, QStringLiteral("pnPBX"), 703);
    {
        auto* f = new QFormLayout(pnPBX);
        cbPBXBrand = named(new QComboBox(pnPBX), QStringLiteral("cbPBXBrand"));
        edPBXURL = named(new QLineEdit(pnPBX), QStringLiteral("edPBXURL"));
        edPBXURL->setMaxLength(500);
        edPBXToken = named(new QLineEdit(pnPBX), QStringLiteral("edPBXToken"));
        edPBXToken->setMaxLength(200);
        laPBXURL = label(pnPBX, QStringLiteral("Адрес:"), QStringLiteral("laPBXURL"));
        laPBXToken = label(pnPBX, QStringLiteral("Токен:"), QStringLiteral("laPBXToken"));
        f->addRow(QStringLiteral("АТС:"), cbPBXBrand);
        f->addRow(laPBXURL, edPBXURL);
        f->addRow(laPBXToken, edPBXToken);
        connect(cbPBXBrand, &QComboBox::currentIndexChanged, this, [this] { updatePbx(); });
    }
}

void TfmConfig::buildTree() {
    TConfigNavigator& nav = *m_navigator;
    if (!m_restricted) {
        nav.AddNode(nullptr, QStringLiteral("Основные"), pnCommon);
        nav.AddNode(nullptr, QStringLiteral("Единицы измерения"), pnUnits);
        if (!ProgramSettings().SimplifiedAddressMode)
            nav.AddNode(nullptr, QStringLiteral("Местоположение"), pnLocation);
        m_publishNode = nav.AddNode(nullptr, QStringLiteral("Публикация"), pnPublish);
        if (m_admin) {
            nav.AddNode(nullptr, QStringLiteral("Поля по умолчанию"), pnEditDefault);
            nav.AddNode(nullptr, QStringLiteral("Водяные знаки"), pnWatermark);
            QTreeWidgetItem* group = nav.AddNode(nullptr, QStringLiteral("Сроки актуальности"));
            QWidget* pages[5] = {pnExpositionFlat, pnExpositionHouse, pnExpositionGarage, pnExpositionLand,
                                 pnExpositionCommerce};
            for (int k = 0; k < 5; ++k)
                nav.AddNode(group, text(kKinds[k].node), pages[k]);
        }
        QTreeWidgetItem* levels = nav.AddNode(nullptr, QStringLiteral("Уровни открытости"));
        if (m_admin) {
            QTreeWidgetItem* setup = nav.AddNode(levels, QStringLiteral("Настройка"));
            for (int k = 0; k < 5; ++k) {
                QTreeWidgetItem* node = nav.AddNode(setup, text(kKinds[k].node), pnConfigPublicLevel,
                                                    [this](QTreeWidgetItem* n) { showLevelPage(n); });
                node->setData(0, Qt::UserRole, k);
            }
        }
        QTreeWidgetItem* byDefault = nav.AddNode(levels, QStringLiteral("По умолчанию"));
        QWidget* pages[5] = {pnDefaultPublicLevelFLAT, pnDefaultPublicLevelHOUSE, pnDefaultPublicLevelGARAGE,
                             pnDefaultPublicLevelLAND, pnDefaultPublicLevelCommerce};
        for (int k = 0; k < 5; ++k)
            nav.AddNode(byDefault, text(kKinds[k].node), pages[k]);
    }
    nav.AddNode(nullptr, QStringLiteral("Настройки сети"), pnNet);
    if (!m_restricted && m_admin)
        nav.AddNode(nullptr, QStringLiteral("Облачная АТС"), pnPBX);
    tvConfigNavigator->expandAll();
    // The page tree is as wide as its longest page name, never cutting one.
    const int namesWidth = static_cast<QAbstractItemView*>(tvConfigNavigator)->sizeHintForColumn(0) +
                           2 * tvConfigNavigator->frameWidth() +
                           tvConfigNavigator->verticalScrollBar()->sizeHint().width();
    tvConfigNavigator->setFixedWidth(qMax(ScaleValue(240), namesWidth));
    if (tvConfigNavigator->topLevelItemCount() > 0)
        tvConfigNavigator->setCurrentItem(tvConfigNavigator->topLevelItem(0));
    if (!m_admin) {
        for (QCheckBox* c : {ckSHOW_OBJECT_CONTACT, ckEXPORT_CONTACT, ckAUTO_PCLINK})
            c->hide();
    }
    gbDirectories->setVisible(!m_restricted);
}

void TfmConfig::addBindings() {
    TConfigParamList& l = *m_params;
    using RS = TReferenceStrings;
    const QString security = QStringLiteral("SECURITY");
    if (!m_restricted) {
        l.Add(csUserConfig, QStringLiteral("SHOW_MESSAGE"), QStringLiteral("CHECK_EXPOSITION"), ckCHECK_EXPOSITION,
              {}, QStringLiteral("True"));
        l.Add(csUserConfig, QStringLiteral("FILTER"), QStringLiteral("SHOW_IN_VIEW_FILTER"), ckSHOW_IN_VIEW_FILTER,
              {}, QStringLiteral("True"));
        if (m_admin) {
            l.Add(csAgencyConfig, security, QStringLiteral("SHOW_OBJECT_CONTACT"), ckSHOW_OBJECT_CONTACT);
            l.Add(csAgencyConfig, security, QStringLiteral("EXPORT_CONTACT"), ckEXPORT_CONTACT);
            l.Add(csAgencyConfig, security, QStringLiteral("AUTO_PCLINK"), ckAUTO_PCLINK);
        }
        l.Add(csUserConfig, kDefault, QStringLiteral("OBJECT_ACCESS_AGENT_IDS"), cbOBJECT_ACCESS_AGENT_IDS,
              &RS::FillAgents);
        l.Add(csUserConfig, kDefault, QStringLiteral("DEMAND_ACCESS_AGENT_IDS"), cbDEMAND_ACCESS_AGENT_IDS,
              &RS::FillAgents);
        l.Add(csUserConfig, kDefault, QStringLiteral("APPLY_OBJECT_ACCESS_AGENT_IDS"), ckAPPLY_OBJECT_ACCESS_AGENT_IDS);
        l.Add(csUserConfig, kDefault, QStringLiteral("APPLY_DEMAND_ACCESS_AGENT_IDS"), ckAPPLY_DEMAND_ACCESS_AGENT_IDS);
        l.Add(csUserConfig, kDefault, QStringLiteral("SET_OBJECT_ACCESS_AGENT_IDS"), ckSET_OBJECT_ACCESS_AGENT_IDS);
        l.Add(csUserConfig, kDefault, QStringLiteral("SET_DEMAND_ACCESS_AGENT_IDS"), ckSET_DEMAND_ACCESS_AGENT_IDS);
        l.Add(csUserConfig, kDefault, QStringLiteral("SECTION"), rbSection1, &RS::FillSections);
        l.AddRadioTree(csUserConfig, kDefault, QStringLiteral("PRICE_CURRENCY_ID"), tvCurrency_Id, RS::Generic(refkind::PriceCurrency));
        l.AddRadioTree(csUserConfig, kDefault, QStringLiteral("LIVING_RENT_PERIOD_ID"), tvLiving_Rent_Period_Id,
                       RS::Generic(refkind::LivingRentPeriod));
        l.AddRadioTree(csUserConfig, kDefault, QStringLiteral("COMMERCE_RENT_PERIOD_ID"), tvCommerce_Rent_Period_Id,
                       RS::Generic(refkind::CommerceRentPeriod));
        l.AddRadioTree(csUserConfig, kDefault, QStringLiteral("SQUARE_GROUND_UNIT_ID"), tvSquare_Ground_Unit_id,
                       &RS::FillSquareUnits);
        if (!ProgramSettings().SimplifiedAddressMode) {
            l.Add(csUserConfig, kDefault, QStringLiteral("REGION_ID"), cbRegion_Id, &RS::FillRegions);
            // The sub-region's binding goes first: the city's, when it holds the id, wins.
            l.Add(csUserConfig, kDefault, QStringLiteral("CITY_ID"), cbSubRegion_Id, &RS::FillNothing);
            l.Add(csUserConfig, kDefault, QStringLiteral("CITY_ID"), cbCity_Id, &RS::FillNothing);
        }
        l.Add(csUserConfig, kDefault, QStringLiteral("PUBLISH_PARTNER_IDS"), tvPUBLISH_PARTNER_IDS,
              &RS::FillPartnerSites);
        if (m_admin) {
            for (int dc = 1; dc <= 10; ++dc)
                l.Add(csAgencyConfig, QStringLiteral("DEFAULT_EDIT"), DataClassToTableName(DataClass(dc)),
                      edDefaultFields.value(dc));
            l.Add(csAgencyConfig, kWatermark, QStringLiteral("USE"), ckUseWatermark);
            l.Add(csAgencyConfig, kWatermark, QStringLiteral("OPACITY"), trOpacity);
            l.Add(csAgencyConfig, kWatermark, QStringLiteral("TRANSPARENT_BACKGROUND"), ckTransparentBackground);
            m_hAlign = l.Add(csAgencyConfig, kWatermark, QStringLiteral("HORIZONTAL_ALIGN"), nullptr, {},
                             QStringLiteral("2"));
            m_vAlign = l.Add(csAgencyConfig, kWatermark, QStringLiteral("VERTICAL_ALIGN"), nullptr, {},
                             QStringLiteral("2"));
            for (int dc = 1; dc <= 10; ++dc)
                for (const char* kind : {"_SALE", "_RENT"}) {
                    const QString key = DataClassToTableName(DataClass(dc)) + text(kind);
                    l.Add(csAgencyConfig, QStringLiteral("EXPOSITION"), key, edExposition.value(key));
                }
        }
    }
    const QString proxy = QStringLiteral("PROXY");
    l.Add(csConfig, proxy, QStringLiteral("HOST"), edProxy_Host);
    l.Add(csConfig, proxy, QStringLiteral("PORT"), edProxy_Port);
    l.Add(csConfig, proxy, QStringLiteral("USERNAME"), edProxy_Username);
    const int password = l.Add(csConfig, proxy, QStringLiteral("PASSWORD"), edProxy_Password);
    // Kept encrypted under this computer's key.
    const QString key = ProxyPasswordKey(m_dm);
    l.Item(password)->LoadFilter = [key](const QString& stored) { return DecodeProxyPassword(stored, key); };
    l.Item(password)->SaveFilter = [this, key, proxy](const QString& plain) {
        const QString encoded = EncodeProxyPassword(plain, key);
        if (plain.isEmpty() || !encoded.isEmpty())
            return encoded;
        // Never stored in the clear, and not lost without a word: the stored one stays.
        ShowSystemMessageBox(this,
                             QStringLiteral("Пароль прокси-сервера не сохранён: шифрование на этом компьютере "
                                            "недоступно. Остаётся прежний пароль."),
                             QStringLiteral("Внимание"), MsgIcon::Warning);
        return m_params->ReadStored(csConfig, proxy, QStringLiteral("PASSWORD"));
    };
    if (!m_restricted) {
        const QString dirs = QStringLiteral("DIRECTORIES");
        if (m_admin) {
            l.Add(csConfig, dirs, QStringLiteral("DOCUMENTS"), edDirectories_Documents);
            l.Add(csConfig, dirs, kDefault, ckDirectories_Default);
        }
        l.Add(csConfig, QStringLiteral("INTERNET"), QStringLiteral("SLOW"), ckInternet_Slow);
        for (int dc = 1; dc <= 10; ++dc)
            for (const char* channel : {"_AGENT", "_WEB", "_MLS"}) {
                const QString key = DataClassToTableName(DataClass(dc)) + text(channel);
                l.Add(csUserConfig, QStringLiteral("DEFAULT_PUBLIC_LEVEL"), key, cbPL.value(key),
                      RS::PublicLevelsFill(dc));
            }
        if (m_admin) {
            const QString pbx = QStringLiteral("PBX");
            l.Add(csAgencyConfig, pbx, QStringLiteral("BRAND_ID"), cbPBXBrand, &RS::FillPbxBrands);
            l.Add(csAgencyConfig, pbx, QStringLiteral("URL"), edPBXURL);
            l.Add(csAgencyConfig, pbx, QStringLiteral("TOKEN"), edPBXToken);
        }
    }
}

bool TfmConfig::Prepare() {
    if (m_prepared)
        return !m_params->Error();
    m_prepared = true;
    buildTree();
    addBindings();
    m_params->LoadAll();
    if (!m_restricted && m_admin)
        gbDirectories->setVisible(true);
    else
        gbDirectories->setVisible(false);
    fitPages();
    if (m_params->Error()) {
        ShowErrorMessage(this);
        return false;
    }
    return true;
}

void TfmConfig::fitPages() {
    // Room for the largest page: the dialog keeps its size from page to page.
    QSize largest;
    for (QWidget* page : m_pagesHost->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        largest = largest.expandedTo(page->sizeHint());
    if (QScreen* screen = this->screen())
        largest = largest.boundedTo(screen->availableGeometry().size() * 4 / 5);
    m_pagesHost->setMinimumSize(largest);
    resize(size().expandedTo(sizeHint()));
}

void TfmConfig::showEvent(QShowEvent* event) {
    TParentedForm::showEvent(event);
    Prepare();
}

// --- Hooks of the bindings ---------------------------------------------------------------

void TfmConfig::afterRefill() {
    if (m_restricted)
        return;
    for (TekCheckedComboBox* box : {cbOBJECT_ACCESS_AGENT_IDS, cbDEMAND_ACCESS_AGENT_IDS}) {
        TConfigParam* p = m_params->FindByControl(box);
        if (!p)
            continue;
        box->InsertItem(0, QStringLiteral("Все"), false);
        p->Ids()->Insert(0, 0);
    }
}

void TfmConfig::tickAll(TekCheckedComboBox* box) {
    bool all = box->count() > 1;
    for (int i = 1; i < box->count(); ++i)
        all = all && box->GetChecked(i);
    if (box->count() > 0)
        box->SetChecked(0, all);
}

void TfmConfig::accessClicked(TekCheckedComboBox* box) {
    const int row = box->currentIndex();
    if (row == 0) {
        const bool on = box->GetChecked(0);
        for (int i = 1; i < box->count(); ++i)
            box->SetChecked(i, on);
    } else {
        tickAll(box);
    }
}

bool TfmConfig::afterLoad() {
    if (m_restricted)
        return true;
    return logged([&] {
        if (TTreeViewParam* currency = m_params->FindByControl(tvCurrency_Id)->TreeParam()) {
            const std::pair<qint64, const char*> captions[3] = {
                {refid::PriceRouble, "рубли (р.)"}, {refid::PriceDollar, "доллары ($)"}, {refid::PriceEuro, "евро (€)"}};
            for (const auto& [id, caption] : captions)
                if (TTreeViewNode* node = currency->FindNode(id))
                    node->Data.Caption = text(caption);
            tvCurrency_Id->viewport()->update();
        }
        for (TekCheckedComboBox* box : {cbOBJECT_ACCESS_AGENT_IDS, cbDEMAND_ACCESS_AGENT_IDS}) {
            tickAll(box);
            box->setCurrentIndex(box->count() > 0 ? 0 : -1);
        }
        if (!ProgramSettings().SimplifiedAddressMode) {
            fillLocations(int(m_params->GetComboId(cbRegion_Id)));
            loadCityBindings();
        }
        if (m_publishNode) {
            rebuildPublishTree();
            m_params->FindByControl(tvPUBLISH_PARTNER_IDS)->Load();
        }
        if (m_admin) {
            if (trOpacity->value() == 0) {
                TConfigParam* opacity = m_params->FindByControl(trOpacity);
                const bool modified = opacity->Modified();
                trOpacity->setValue(150);
                opacity->SetModified(modified);
            }
            showPosition();
            QByteArray blob;
            m_dm.GetAgencyConfig(kWatermark, kWatermark, &blob);
            m_watermark = blob.isEmpty() ? QImage() : PictureFromBytes(blob);
            m_pictureChanged = false;
            updateWatermark();
            const QMap<QString, int>& days = AgencySettings().ExpositionDays;
            for (auto it = edExposition.cbegin(); it != edExposition.cend(); ++it) {
                const int effective = days.value(it.key(), it.value()->value());
                if (it.value()->value() != effective) {
                    TConfigParam* p = m_params->FindByControl(it.value());
                    it.value()->setValue(effective);
                    p->SetModified(false);
                }
            }
            updatePbx();
        }
        return true;
    });
}

bool TfmConfig::beforeSave() {
    if (m_restricted)
        return true;
    return logged([&] {
        m_currencyChanged = m_params->FindByControl(tvCurrency_Id)->Modified();
        m_objectAccessChanged = m_params->FindByControl(cbOBJECT_ACCESS_AGENT_IDS)->Modified() ||
                                m_params->FindByControl(ckSET_OBJECT_ACCESS_AGENT_IDS)->Modified();
        m_demandAccessChanged = m_params->FindByControl(cbDEMAND_ACCESS_AGENT_IDS)->Modified() ||
                                m_params->FindByControl(ckSET_DEMAND_ACCESS_AGENT_IDS)->Modified();
        auto untick = [&](TekCheckedComboBox* box, bool& ticked) {
            ticked = m_params->FindByControl(box)->Modified() && box->count() > 0 && box->GetChecked(0);
            if (ticked)
                box->SetChecked(0, false); // the stored list never holds 0
        };
        untick(cbOBJECT_ACCESS_AGENT_IDS, m_objectAllTicked);
        untick(cbDEMAND_ACCESS_AGENT_IDS, m_demandAllTicked);
        if (m_admin) {
            for (QLineEdit* edit : {edPBXURL, edPBXToken})
                if (!edit->isEnabled() && !edit->text().isEmpty())
                    edit->clear();
            // What a failed move of the documents puts back.
            const QString dirs = QStringLiteral("DIRECTORIES");
            m_oldDocuments = m_params->ReadStored(csConfig, dirs, QStringLiteral("DOCUMENTS"));
            m_oldDirectoriesDefault = m_params->ReadStored(csConfig, dirs, kDefault);
        }
        return true;
    });
}

bool TfmConfig::afterSave() {
    if (m_restricted)
        return true;
    return logged([&] {
        const int user = CurrentUser().Id;
        if (m_currencyChanged) {
            const qint64 currency = m_params->FindByControl(tvCurrency_Id)->CurrentId();
            const int rent = currency == refid::PriceRouble  ? refid::RentRouble
                             : currency == refid::PriceDollar ? refid::RentDollar
                             : currency == refid::PriceEuro   ? refid::RentEuro
                                                              : 0;
            m_dm.SetUserConfig(user, kDefault, QStringLiteral("RENT_CURRENCY_ID"), QString::number(rent));
        }
        bool ok = true;
        if (m_objectAccessChanged && ckSET_OBJECT_ACCESS_AGENT_IDS->isChecked()) {
            const QString ids = m_params->FindByControl(cbOBJECT_ACCESS_AGENT_IDS)->Value();
            for (int dc : kOfferDataClasses)
                ok = m_dm.SetAccessAgentIds(dc, ids) && ok;
        }
        if (m_demandAccessChanged && ckSET_DEMAND_ACCESS_AGENT_IDS->isChecked()) {
            const QString ids = m_params->FindByControl(cbDEMAND_ACCESS_AGENT_IDS)->Value();
            for (DataClass offer : kOfferDataClasses)
                ok = m_dm.SetAccessAgentIds(CounterpartDataClass(offer), ids) && ok;
        }
        m_objectAccessChanged = m_demandAccessChanged = false;
        if (m_objectAllTicked)
            cbOBJECT_ACCESS_AGENT_IDS->SetChecked(0, true);
        if (m_demandAllTicked)
            cbDEMAND_ACCESS_AGENT_IDS->SetChecked(0, true);
        if (!ProgramSettings().SimplifiedAddressMode && cbSubRegion_Id->currentIndex() > 0)
            m_dm.SetUserConfig(user, kDefault, QStringLiteral("CITY_ID"),
                               QString::number(m_params->GetComboId(cbSubRegion_Id)));
        if (m_admin) {
            const QString folder = withSeparator(edDirectories_Documents->text()) + QStringLiteral("FILES/");
            const QString old = ProgramSettings().FilesFolder;
            if (m_documentsChanged && !edDirectories_Documents->text().isEmpty() && old != folder &&
                !moveDocuments(old, folder)) {
                // The documents stay where the program finds them, and so does the setting.
                const QString dirs = QStringLiteral("DIRECTORIES");
                m_dm.SetConfig(dirs, QStringLiteral("DOCUMENTS"), m_oldDocuments);
                m_dm.SetConfig(dirs, kDefault, m_oldDirectoriesDefault);
                for (QWidget* c : {static_cast<QWidget*>(edDirectories_Documents),
                                   static_cast<QWidget*>(ckDirectories_Default)})
                    m_params->FindByControl(c)->Load();
                ShowSystemMessageBox(this,
                                     u"Не удалось перенести файлы из папки '"_qs + old + u"' в '"_qs + folder +
                                         u"'!\r\nВыполните, пожалуйста, эту операцию самостоятельно."_qs,
                                     QStringLiteral("Внимание"), MsgIcon::Warning);
            }
            if (m_pictureChanged) {
                QByteArray png = BitmapToPng(m_watermark);
                const qint64 row = m_dm.SetAgencyConfig(kWatermark, kWatermark, QStringLiteral("watermark.png"), &png);
                if (ServerLink().SaveAgencySettings(row))
                    m_pictureChanged = false;
                else
                    ok = false;
            }
        }
        if (PublicLevelsChanged && !ServerLink().UploadPublicLevels())
            ok = false;
        return ok;
    });
}

// --- Access and location boxes -------------------------------------------------------------

void TfmConfig::fillLocations(int regionId) {
    for (QComboBox* box : {cbSubRegion_Id, cbCity_Id}) {
        TConfigParam* p = m_params->FindByControl(box);
        TComboBoxStrings items(box);
        if (box == cbSubRegion_Id)
            TReferenceStrings::FillSubregions(items, p->Ids(), regionId, 0);
        else
            TReferenceStrings::FillCities(items, p->Ids(), regionId, 0);
        box->setCurrentIndex(-1);
    }
    m_subRegionId = m_params->GetComboId(cbSubRegion_Id);
    m_cityId = m_params->GetComboId(cbCity_Id);
}

void TfmConfig::loadCityBindings() {
    m_params->FindByControl(cbSubRegion_Id)->Load();
    m_params->FindByControl(cbCity_Id)->Load();
    m_regionId = m_params->GetComboId(cbRegion_Id);
    m_subRegionId = m_params->GetComboId(cbSubRegion_Id);
    m_cityId = m_params->GetComboId(cbCity_Id);
}

void TfmConfig::regionChanged() {
    const qint64 id = m_params->GetComboId(cbRegion_Id);
    if (id == m_regionId)
        return;
    m_regionId = id;
    logged([&] {
        if (id != 0)
            fillLocations(int(id));
        rebuildPublishTree();
        return true;
    });
}

void TfmConfig::subRegionChanged() {
    const qint64 id = m_params->GetComboId(cbSubRegion_Id);
    if (id == m_subRegionId)
        return;
    m_subRegionId = id;
    if (cbSubRegion_Id->currentIndex() > 0) {
        cbCity_Id->setCurrentIndex(cbCity_Id->count() > 0 ? 0 : -1);
        m_cityId = m_params->GetComboId(cbCity_Id);
    }
    logged([&] {
        rebuildPublishTree();
        return true;
    });
}

void TfmConfig::cityChanged() {
    const qint64 id = m_params->GetComboId(cbCity_Id);
    if (id == m_cityId)
        return;
    m_cityId = id;
    if (cbCity_Id->currentIndex() > 0) {
        cbSubRegion_Id->setCurrentIndex(cbSubRegion_Id->count() > 0 ? 0 : -1);
        m_subRegionId = m_params->GetComboId(cbSubRegion_Id);
    }
    logged([&] {
        rebuildPublishTree();
        return true;
    });
}

void TfmConfig::rebuildPublishTree() {
    TConfigParam* p = m_params->FindByControl(tvPUBLISH_PARTNER_IDS);
    if (!p || !m_publishNode)
        return;
    p->Refill(0, 0);
    TTreeViewParam* tree = p->TreeParam();
    tree->DeleteItem(refid::MultiListing); // the multi-listing network is no site to choose
    const int nodes = tree->Model()->NodeCount();
    const int rowHeight = tvPUBLISH_PARTNER_IDS->sizeHintForRow(0) > 0 ? tvPUBLISH_PARTNER_IDS->sizeHintForRow(0)
                                                                         : ScaleValue(18);
    tvPUBLISH_PARTNER_IDS->setFixedHeight(nodes * rowHeight + 2 * tvPUBLISH_PARTNER_IDS->frameWidth());
    m_publishNode->setHidden(nodes == 0);
}

// --- Openness levels ---------------------------------------------------------------------

void TfmConfig::showLevelPage(QTreeWidgetItem* node) {
    m_levelKind = qBound(0, node->data(0, Qt::UserRole).toInt(), 4);
    const Kind& kind = kKinds[m_levelKind];
    gbConfigPublicLevel->setTitle(u"Настройка уровней открытости для "_qs + text(kind.genitive));
    m_objectLevels->Load(kind.offer, gdConfigPublicLevelObject);
    m_demandLevels->Load(kind.demand, gdConfigPublicLevelDemand);
}

void TfmConfig::levelAction(bool demand, int action) {
    TPublicLevelList& list = demand ? *m_demandLevels : *m_objectLevels;
    const Kind& kind = kKinds[m_levelKind];
    const int dc = demand ? kind.demand : kind.offer;
    TPublicLevel* selected = list.Selected();
    qint64 id = 0;
    bool confirmed = false;
    switch (action) {
    case 0: // add
        confirmed = levelEditor(this, id, QStringLiteral("Новый"), dc, true, false);
        break;
    case 1: // clone
        if (!selected)
            return;
        id = selected->ID;
        confirmed = levelEditor(this, id, selected->NAME, dc, true, true);
        break;
    case 2: // edit
        if (!selected)
            return;
        id = selected->ID;
        confirmed = levelEditor(this, id, selected->NAME, dc, selected->AGENT_ID == CurrentUser().Id, false);
        break;
    default: // delete
        if (!selected)
            return;
        if (selected->AGENT_ID != CurrentUser().Id) {
            ShowSystemMessageBox(this, QStringLiteral("Нельзя удалять уровень открытости другого пользователя"),
                                 QStringLiteral("Ошибка"), MsgIcon::Error);
            return;
        }
        if (ShowSystemMessageBox(this, u"Вы действительно хотите удалить уровень открытости '"_qs + selected->NAME +
                                           u"'"_qs,
                                 QStringLiteral("Удалить?"), MsgIcon::Question,
                                 QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
            return;
        list.DeleteSelected();
        if (list.Error()) {
            ShowErrorMessage(this);
            return;
        }
        list.Reload(0);
        PublicLevelsChanged = true;
        return;
    }
    if (!confirmed)
        return;
    PublicLevelsChanged = true;
    list.Reload(id);
}

// --- Default edit fields -------------------------------------------------------------------

void TfmConfig::editDefaultFields(int dataClass) {
    QLineEdit* edit = edDefaultFields.value(dataClass);
    QString value = edit->text();
    if (defaultFieldsEditor(this, dataClass, value))
        edit->setText(value); // marks the binding changed
}

// --- Watermark ---------------------------------------------------------------------------

void TfmConfig::useWatermarkClicked() {
    if (ckUseWatermark->isChecked() && m_watermark.isNull()) {
        btLoadWaterMarkClick();
        if (m_watermark.isNull())
            ckUseWatermark->setChecked(false);
    }
    updateWatermark();
}

void TfmConfig::btLoadWaterMarkClick() {
    const QString file = choosePictureFile ? choosePictureFile(this) : QString();
    if (file.isEmpty())
        return;
    QImage picture = LoadPictureFile(file);
    if (picture.isNull()) {
        ShowSystemMessageBox(this, QStringLiteral("Не удалось загрузить изображение водяного знака!"),
                             QStringLiteral("Ошибка"), MsgIcon::Error);
        return;
    }
    if (picture.width() > 880 || picture.height() > 880)
        picture = ResizeBitmapToFit(picture, 880, 880);
    m_watermark = picture;
    m_pictureChanged = true;
    updateWatermark();
}

void TfmConfig::setPosition(int h, int v) {
    if (m_hAlign < 0)
        return;
    for (const auto& [index, value] : {std::pair{m_hAlign, h}, std::pair{m_vAlign, v}}) {
        TConfigParam* p = m_params->Item(index);
        p->SetValueText(QString::number(value));
        p->SetModified(true);
    }
    updateWatermark();
}

void TfmConfig::showPosition() {
    if (m_hAlign < 0)
        return;
    auto number = [](const QString& t, int def) { return SettingToInt(t, def); };
    const int h = number(m_params->Item(m_hAlign)->Value(), 2), v = number(m_params->Item(m_vAlign)->Value(), 2);
    QPushButton* button = btRightBottom;
    if (h == 1)
        button = btCenter;
    else if (h == 2 && v == 0)
        button = btRightTop;
    else if (h == 0 && v == 0)
        button = btLeftTop;
    else if (h == 0 && v == 2)
        button = btLeftBottom;
    button->setChecked(true);
}

void TfmConfig::updateWatermark() {
    const bool use = ckUseWatermark->isChecked();
    const bool picture = !m_watermark.isNull();
    btLoadWaterMark->setEnabled(use);
    for (QWidget* w : std::initializer_list<QWidget*>{trOpacity, laOpacity, ckTransparentBackground, laPosition,
                                                      btLeftTop, btRightTop, btCenter, btLeftBottom, btRightBottom})
        w->setEnabled(use && picture);
    QImage preview = m_examplePhoto;
    if (use && picture && m_hAlign >= 0) {
        const int h = SettingToInt(m_params->Item(m_hAlign)->Value(), 2);
        const int v = SettingToInt(m_params->Item(m_vAlign)->Value(), 2);
        preview = ApplyWatermark(m_examplePhoto, m_watermark, trOpacity->value(), h, v, 10,
                                 ckTransparentBackground->isChecked());
    }
    imPreview->setPixmap(QPixmap::fromImage(preview));
}

void TfmConfig::updatePbx() {
    const int brand = int(m_params->GetComboId(cbPBXBrand));
    const bool url = CloudPbxBrandUses(brand, 0), token = CloudPbxBrandUses(brand, 1);
    edPBXURL->setEnabled(url);
    laPBXURL->setEnabled(url);
    edPBXToken->setEnabled(token);
    laPBXToken->setEnabled(token);
}

// --- Network page ------------------------------------------------------------------------

void TfmConfig::btGetProxyFromReestrClick() {
    QString host;
    int port = 0;
    bool portValid = true;
    if (!ProxyFromEnvironment(environment, host, port, portValid)) {
        ShowSystemMessageBox(this, QStringLiteral("Настройки прокси сервера не обнаружены!"),
                             QStringLiteral("Информация"), MsgIcon::Information);
        return;
    }
    edProxy_Host->setText(host);
    if (!portValid) {
        const EConvertError e(u"'"_qs + host + u"' - неверный номер порта"_qs);
        WriteErrorLog(QString(), &e, true);
        return;
    }
    edProxy_Port->setText(QString::number(port));
}

bool TfmConfig::moveDocuments(const QString& from, const QString& to) {
    QDir source(from);
    // On one file system the folder is renamed at once; a folder that exists already, or
    // another file system, takes the copy of every file below.
    if (source.exists() && !QFileInfo::exists(to) && QDir().mkpath(QFileInfo(QDir::cleanPath(to)).path()) &&
        QDir().rename(QDir::cleanPath(from), QDir::cleanPath(to))) {
        try {
            m_dm.SetConfig(QStringLiteral("DIRECTORIES"), QStringLiteral("FILES"), to);
            return true;
        } catch (...) {
            QDir().rename(QDir::cleanPath(to), QDir::cleanPath(from));
            return false;
        }
    }
    if (!QDir().mkpath(to))
        return false;
    if (!source.exists()) {
        // Nothing stored yet: the new folder simply takes over.
        m_dm.SetConfig(QStringLiteral("DIRECTORIES"), QStringLiteral("FILES"), to);
        return true;
    }
    QStringList files;
    QStringList copies;
    bool ok = true;
    {
        TProgressController controller(this, CoreServices().CreateProgressForm);
        TProgress& progress = controller.Progress();
        progress.Start(QStringLiteral("Перемещение файлов документов"), QStringLiteral("Формирование списка файлов"),
                       1);
        QDirIterator it(from, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        progress.SetMax(1, int(files.size()));
        progress.SetText(QStringLiteral("Перемещение файлов документов"));
        // Every file is copied before anything is removed: a failure leaves the documents
        // where the program finds them.
        QString lastFolder;
        for (int i = 0; i < files.size() && ok; ++i) {
            const QString target = to + source.relativeFilePath(files[i]);
            const QString folder = QFileInfo(target).path();
            if (folder != lastFolder) {
                ok = QDir().mkpath(folder);
                lastFolder = folder;
            }
            if (ok && QFile::exists(target))
                ok = QFile::remove(target);
            if (ok)
                ok = QFile::copy(files[i], target);
            if (ok)
                copies << target;
            progress.SetPosition(1, i + 1);
        }
    }
    if (ok) {
        try {
            m_dm.SetConfig(QStringLiteral("DIRECTORIES"), QStringLiteral("FILES"), to);
        } catch (...) {
            ok = false;
        }
    }
    if (!ok) {
        for (const QString& copy : copies)
            QFile::remove(copy);
        return false;
    }
    source.removeRecursively();
    return true;
}

// --- Buttons -----------------------------------------------------------------------------

bool TfmConfig::save() {
    TConfigParam* documents = m_params->FindByControl(edDirectories_Documents);
    m_documentsChanged = documents && documents->Modified();
    m_params->SaveAll();
    if (m_params->Error()) {
        ShowErrorMessage(this);
        return false;
    }
    m_dm.LoadConfigPaths();
    if (!m_restricted) {
        m_dm.LoadAgencyConfig();
        m_dm.LoadUserConfig();
        if (m_admin) {
            if (TReferenceList* refs = TReferenceList::instance())
                refs->ReloadPublicLevels();
            // The fields of the levels too: cards and lists opened from now on follow the levels as
            // saved here, not as they were at the login.
            if (TPublicLevelList* levels = TPublicLevelList::instance())
                levels->Refresh();
            for (QComboBox* box : cbPL)
                if (TConfigParam* p = m_params->FindByControl(box))
                    p->Refill(0, 0);
        }
    }
    return true;
}

void TfmConfig::btOkClick() {
    if (save())
        accept();
}

void TfmConfig::btApplyClick() {
    save();
}

bool ShowSettingsDialog(QWidget* owner, bool networkOnly) {
    TDM* dm = TDM::instance();
    if (!dm)
        return false;
    TfmConfig dialog(owner, *dm, networkOnly);
    return dialog.exec() == QDialog::Accepted;
}
