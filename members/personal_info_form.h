// The personal-info form: eight questions whose answers go into the
// caller's record in memory.
#pragma once

void PersonalInfoForm();
