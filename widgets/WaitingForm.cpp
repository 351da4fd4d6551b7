/*
 * Plays the waiting GIF in label_gif from construction. The destructor stops the movie and
 * detaches it from the label before deleting the movie and ui.
 */
#include "widgets/WaitingForm.h"
#include "ui_WaitingForm.h"

#include <QMovie>

WaitingForm::WaitingForm(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::WaitingForm)
{
    ui->setupUi(this);
    m_movie = new QMovie(QStringLiteral(":/Welcome/images/Welcome/waiting.gif"));
    ui->label_gif->setMovie(m_movie);
    m_movie->start();
}

WaitingForm::~WaitingForm()
{
    m_movie->stop();
    ui->label_gif->setMovie(nullptr);
    delete m_movie;
    delete ui;
}
