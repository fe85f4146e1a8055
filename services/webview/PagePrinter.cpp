#include "PagePrinter.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QWebEnginePage>
#include <QWebEngineView>

PagePrinter::PagePrinter(QWebEngineView *view)
    : QObject(view), m_view(view)
{
    connect(view->page(), &QWebEnginePage::printRequested, this, &PagePrinter::onPrintRequested);
    connect(view, &QWebEngineView::printFinished, this, &PagePrinter::onPrintFinished);
}

PagePrinter::~PagePrinter()
{
    delete m_dialog.data();
}

void PagePrinter::onPrintRequested()
{
    // One print at a time: a second request while the dialog is up (or the
    // view still printing) only brings the dialog forward.
    if (m_dialog && m_dialog->isVisible()) {
        m_dialog->raise();
        m_dialog->activateWindow();
        return;
    }
    if (m_printing)
        return;
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    auto *dialog = new QPrintDialog(m_printer.get(), m_view->window());
    dialog->setObjectName(QStringLiteral("PrintDialog"));
    dialog->setWindowTitle(tr("打印"));
    // Like the page's other dialogs: the window around the view, its menus
    // and the tray stay usable while it is up.
    dialog->setWindowModality(Qt::NonModal);
    connect(dialog, &QDialog::finished, this, &PagePrinter::onDialogFinished);
    m_dialog = dialog;
    dialog->show();
}

void PagePrinter::onDialogFinished(int result)
{
    // A new dialog for the next request; the printer keeps the choices.
    if (m_dialog)
        m_dialog->deleteLater();
    if (result != QDialog::Accepted)
        return;
    m_printing = true;
    m_view->print(m_printer.get());
}

void PagePrinter::onPrintFinished(bool success)
{
    Q_UNUSED(success);
    m_printing = false;
}
