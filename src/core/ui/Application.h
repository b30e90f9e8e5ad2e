#pragma once

#include <QApplication>

#include <exception>

// The application object of both programs: an exception that reaches the event loop
// is logged and the generic error box is shown, instead of ending the program.
class DVApplication : public QApplication {
    Q_OBJECT
public:
    DVApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // What the handler does with an exception no routine caught.
    static void HandleException(const std::exception* e);
};
