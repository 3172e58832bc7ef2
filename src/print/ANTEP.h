#pragma once
// The print window "Anteprima di stampa": it owns the print surface on which
// every report and document is composed, previews it page by page with a
// zoom, prints it on the current or a chosen printer and writes it as a PDF
// file. One window for the whole run: created hidden by the first touch of
// its surface, discarded (with its document and settings) when it unloads.
#include "print/PrintSurface.h"

#include <QDialog>
#include <QScrollArea>

class QLabel;
class QPushButton;
class QToolButton;

// An up/down arrow pair with an optional value (the window's spinners).
class ZSpinner : public QWidget {
    Q_OBJECT
public:
    explicit ZSpinner(QWidget* parent = nullptr);
    int value() const { return value_; }
    int minimum() const { return min_; }
    int maximum() const { return max_; }
    void setRange(int minimum, int maximum);
    void setMaximum(int maximum) { setRange(min_, maximum); }
    // Emits valueChanged when the value changes.
    void setValue(int value);
    QToolButton* upButton() const { return up_; }
    QToolButton* downButton() const { return down_; }

signals:
    void valueChanged(int value);
    void upClicked();    // the increasing arrow
    void downClicked();  // the decreasing arrow

private:
    QToolButton* up_;
    QToolButton* down_;
    int value_ = 1, min_ = 1, max_ = 1;
};

// The preview area: one page of a document at a zoom.
class PreviewView : public QScrollArea {
    Q_OBJECT
public:
    explicit PreviewView(QWidget* parent = nullptr);
    void setDocument(const PageDocument* doc);
    // Zoom in percent (100: the sheet's real size on screen), kept between
    // 10 and 400; returns the zoom now in use.
    int setZoom(int percent);
    int zoom() const { return zoom_; }
    // Page from 1; a page outside the document is ignored.
    void showPage(int page);
    int shownPage() const { return page_; }
    int pageCount() const;
    // Renders the page shown; while the view is hidden nothing is rendered
    // until it is shown.
    void refresh();
    // The image shown (for tests).
    QImage shownImage() const { return image_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    const PageDocument* doc_ = nullptr;
    QLabel* label_;
    QImage image_;
    int zoom_ = 100;
    int page_ = 1;
};

// The save dialog of "Crea PDF".
class PdfSaveDialog : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // The chosen name, empty when cancelled.
    QString Ask(QWidget* parent);
};

// The PDF companion: writes the document of a surface as a PDF file.
class PdfConverter : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    bool Convert(const PrintSurface& surface, const QString& fileName, QString* error = nullptr);
};

class ANTEP : public QDialog {
    Q_OBJECT
public:
    // The window of the run, created hidden (and loaded) on first use.
    static ANTEP* Instance();
    // The window when it exists, else nullptr.
    static ANTEP* Existing();
    // The print surface (creating the window when needed).
    static PrintSurface& Surface();

    PrintSurface& surface() { return surface_; }
    PdfConverter* VSPDF() const { return vspdf_; }
    PreviewView* preview() const { return preview_; }

    ~ANTEP() override;

    // Shows the window modally; returns when the operator has printed or
    // cancelled (the window has then unloaded itself).
    void ShowModal();
    // Discards the window, its document and its settings.
    void Unload();
    // For a document that is not registered yet: only the preview remains.
    void DisableOutputButtons();

    int Zoom() const;
    void SetZoom(int percent);
    void ShowPage(int page);
    int ShownPage() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    explicit ANTEP(QWidget* parent = nullptr);
    void load();
    void documentEnded();
    void onPageSpin(int value);
    void onStampa();
    void onStampante();
    void onCreaPdf();

    PrintSurface surface_;
    QLabel* label5_;
    QLabel* label4_;
    QLabel* label1_;
    QLabel* label2_;
    QLabel* label3_;
    QLabel* image1_;
    ZSpinner* spin_;
    ZSpinner* spin2_;
    ZSpinner* spin3_;
    QPushButton* command1_;
    QPushButton* command3_;
    QPushButton* command2_;
    PdfSaveDialog* commonDialog1_;
    PreviewView* preview_;
    QPushButton* commad5_;
    PdfConverter* vspdf_;
    bool unloading_ = false;
};
