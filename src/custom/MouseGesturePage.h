#pragma once
// The "マウスジェスチャ" page of the options dialog: one row per command that
// a gesture can run, the arrow buttons that draw the selected row's gesture,
// the switch for the option "MouseGesture", and writing mouseg.ini on OK.
//
// The page is a plain widget; the dialog that hosts it calls
// CheckDuplicates first in its OK and SaveOnOk later in the same OK.
//
// User-interface thread only.

#include <QList>
#include <QWidget>

class QAction;
class QCheckBox;
class QPushButton;
class TReportList;

class TMouseGesturePage : public QWidget
{
    Q_OBJECT
public:
    // commands: the command set in menu order; baseDir: where mouseg.ini
    // lives (ends with "/"); gestureOn: the option "MouseGesture".
    TMouseGesturePage(const QList<QAction *> &commands, const QString &baseDir, bool gestureOn,
                      QWidget *parent = nullptr);

    // Columns of lvMouseG.
    enum { colNumber, colCommand, colGesture, colName, ColumnCount };

    // Whether a gesture can run the command: a named item without sub-items
    // and without a shared action, other than the tool entries and user menus.
    static bool OffersCommand(const QAction *command);

    TReportList *lvMouseG = nullptr;
    QPushButton *btnLeftM = nullptr;
    QPushButton *btnUpM = nullptr;
    QPushButton *btnRightM = nullptr;
    QPushButton *btnDownM = nullptr;
    QPushButton *btnBackSpace = nullptr;
    QPushButton *btnClearM = nullptr;
    QCheckBox *chkIsMouseGOn = nullptr;

    bool m_bIsChangeMG = false; // a gesture was changed
    int lvMouseGSort = 1;       // column sort state, by number at first

    bool GestureOn() const;
    int RowOf(const QString &name) const; // -1 when the command has no row

    // OK, first step: false after selecting the first of two rows with the
    // same gesture and telling the user; the dialog then stays open.
    bool CheckDuplicates();
    // OK, later step: offers to switch gestures on when they were changed
    // while off, and writes mouseg.ini when they were changed. False when
    // the file cannot be written (the user has been told).
    bool SaveOnOk();

private:
    void AddSymbol(const QString &symbol);
    void EditGesture(const std::function<QString(QString)> &change);
    void UpdateButtons();

    QString m_sFileName;
};
