CREATE TABLE kn_ampacity(
  fitemid INTEGER,
  fhide INTEGER DEFAULT 0,
  fsection VARCHAR(20),
  fpvc VARCHAR(20),
  fxlpe VARCHAR(20),
  fnote VARCHAR(120)
)