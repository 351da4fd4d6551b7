/*
 * Registers the studydesk_resources bundle so its ":/" paths resolve.
 */
#include "widgets/StudyResources.h"

#include <QtGlobal>

void initStudyResources()
{
    Q_INIT_RESOURCE(studydesk_resources);
}
