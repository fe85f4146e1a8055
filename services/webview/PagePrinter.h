// Printing for the site's pages: a page's window.print() (the study list's
// "打印学习清单") opens the print dialog, where the user picks one of the
// system's printers or printing to a PDF file, and the view is printed
// there. The engine itself does nothing on window.print().
#pragma once

#include <QObject>
#include <QPointer>

#include <memory>

class QPrintDialog;
class QPrinter;
class QWebEngineView;

class PagePrinter : public QObject
{
    Q_OBJECT

public:
    // Handles the print requests of the view's page; owned by the view.
    explicit PagePrinter(QWebEngineView *view);
    ~PagePrinter() override;

private:
    void onPrintRequested();
    void onDialogFinished(int result);
    void onPrintFinished(bool success);

    QWebEngineView *m_view;
    // Kept between requests, so the dialog offers the last choices again.
    std::unique_ptr<QPrinter> m_printer;
    QPointer<QPrintDialog> m_dialog;
    bool m_printing = false;
};
