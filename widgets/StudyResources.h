#pragma once
// Registers the compiled-in images and translations of studydesk (call once, early in main).
void initStudyResources();
