#pragma once
// One band of the main window's band container: a tool bar in the top tool
// bar area with a fixed ID (its creation order) and a preferred width that
// the layout keys restore.

#include <QToolBar>

class TCoolBand : public QToolBar
{
    Q_OBJECT
public:
    TCoolBand(int id, const QString &name, QWidget *parent);

    int BandId() const { return m_id; }

    // Preferred width; the last band of a row still takes the rest of it.
    int BandWidth() const { return m_width; }
    void SetBandWidth(int width);

    QSize sizeHint() const override;

private:
    int m_id;
    int m_width = 0;
};
