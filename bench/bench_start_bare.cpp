// The bare side of bench_start: a Qt Widgets program that attaches the demo database of its
// working folder through Firebird's client library (the embedded engine, as the program does:
// SYSDBA, UTF8, dialect 3), then shows a dialog of the login dialog's widgets (two labels and
// edits in a grid, two link labels, OK and "Отмена", fixed size) and ends as soon as it is on
// screen, marking its phases as the program does.
#include <firebird/Interface.h>

#include <QApplication>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdio>
#include <ctime>
#include <string>
#include <unistd.h>

namespace {

long long nowNs(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

void mark(const char* name) {
    std::fprintf(stderr, "phase %s %lld %lld\n", name, nowNs(CLOCK_MONOTONIC), nowNs(CLOCK_PROCESS_CPUTIME_ID));
    std::fflush(stderr);
}

// The attachment, or none after the engine's message on the standard error.
Firebird::IAttachment* attachDemo(Firebird::IMaster* master) {
    Firebird::ThrowStatusWrapper status(master->getStatus());
    try {
        char cwd[4096];
        const std::string path = std::string(getcwd(cwd, sizeof cwd) ? cwd : ".") + "/demo.fdb";
        Firebird::IXpbBuilder* dpb = master->getUtilInterface()->getXpbBuilder(&status, Firebird::IXpbBuilder::DPB,
                                                                                nullptr, 0);
        dpb->insertString(&status, isc_dpb_user_name, "SYSDBA");
        dpb->insertString(&status, isc_dpb_lc_ctype, "UTF8");
        dpb->insertInt(&status, isc_dpb_sql_dialect, 3);
        Firebird::IProvider* provider = master->getDispatcher();
        Firebird::IAttachment* attachment =
            provider->attachDatabase(&status, path.c_str(), dpb->getBufferLength(&status), dpb->getBuffer(&status));
        dpb->dispose();
        provider->release();
        return attachment;
    } catch (const Firebird::FbException& e) {
        char text[1024];
        master->getUtilInterface()->formatStatus(text, sizeof text, e.getStatus());
        std::fprintf(stderr, "bench_start_bare: %s\n", text);
        return nullptr;
    }
}

} // namespace

int main(int argc, char** argv) {
    mark("main");
    QApplication app(argc, argv);
    mark("application");
    Firebird::IMaster* master = Firebird::fb_get_master_interface();
    Firebird::IAttachment* attachment = attachDemo(master);
    if (!attachment)
        return 1;
    mark("database open");
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Авторизация"));
    dialog.setFixedSize(387, 293);
    auto* login = new QLineEdit(&dialog);
    auto* password = new QLineEdit(&dialog);
    password->setEchoMode(QLineEdit::Password);
    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("Логин"), &dialog), 0, 0);
    fields->addWidget(login, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("Пароль"), &dialog), 1, 0);
    fields->addWidget(password, 1, 1);
    auto* links = new QHBoxLayout;
    links->addWidget(new QLabel(QStringLiteral("<a href=\"registration/\">Зарегистрироваться</a>"), &dialog));
    links->addStretch();
    links->addWidget(new QLabel(QStringLiteral("<a href=\"restore/\">Забыли пароль?</a>"), &dialog));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
    ok->setDefault(true);
    buttons->addWidget(ok);
    buttons->addWidget(new QPushButton(QStringLiteral("Отмена"), &dialog));
    auto* main = new QVBoxLayout(&dialog);
    main->addStretch();
    main->addLayout(fields);
    main->addLayout(links);
    main->addStretch();
    main->addLayout(buttons);
    mark("login dialog made");
    dialog.show();
    QCoreApplication::processEvents();
    mark("login dialog shown");
    Firebird::ThrowStatusWrapper status(master->getStatus());
    attachment->detach(&status);
    return 0;
}
