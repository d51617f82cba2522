CREATE TABLE piknowledgeindex(
  FItemID INTEGER,
  FCaption VARCHAR(100),
  ftablename VARCHAR(60),
  FHide INTEGER DEFAULT 0,
  FIndex INTEGER
)