// The save manager as the frame loop services it.
#pragma once

class CMSaveMng {
 public:
  virtual ~CMSaveMng() = default;
  virtual void Service() = 0;
};
CMSaveMng* GetSaveMng();  // null while no save runs
