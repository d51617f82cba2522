CREATE TABLE picxGridsetting(
  fitemid INTEGER,
  ftablename VARCHAR(60),
  ffieldname VARCHAR(60),
  fshowname VARCHAR(60),
  fwidth INTEGER,
  falign INTEGER,
  fhide INTEGER DEFAULT 0,
  fsethide INTEGER DEFAULT 0,
  findex INTEGER
)