-- The canteen database as Hlasatel reads and writes it: diners and their chips, courses and
-- orders, buffet stock, receipts and movements, the voice clips, the serving terminals'
-- course assignments and the code tables of the filter. Loaded into an empty database.

SET NAMES utf8mb4;

-- Code tables ------------------------------------------------------------------------------

CREATE TABLE tkategorie (
  kategorie_id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  kategorietxt VARCHAR(50) NOT NULL DEFAULT '',
  KEY ix_kategorie_txt (kategorietxt)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE tskupiny (
  skupina_id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  skupinatxt VARCHAR(50) NOT NULL DEFAULT ''
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE ttridy (
  trida_id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  tridatxt VARCHAR(50) NOT NULL DEFAULT ''
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE tzpusobplatby (
  zpusobplatby_id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  zpusobplatbytxt VARCHAR(50) NOT NULL DEFAULT ''
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE tdruhplatby (
  druhplatby_id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  druhplatbytxt VARCHAR(50) NOT NULL DEFAULT ''
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE tvydejny (
  vydejna_id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  vydejnatxt VARCHAR(50) NOT NULL DEFAULT ''
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE tsluzby (
  sluzba_id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  sluzbatxt VARCHAR(50) NOT NULL DEFAULT ''
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE torg (
  org_id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  orgtxt VARCHAR(80) NOT NULL DEFAULT ''
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE strediska (
  id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  nazev VARCHAR(50) NOT NULL DEFAULT ''
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE bufpokladny (
  id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  nazev VARCHAR(50) NOT NULL DEFAULT '',
  stredisko_id INT NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE bufskup (
  id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  nazev VARCHAR(50) NOT NULL DEFAULT ''
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- ss: 0 or 1 for suppliers the canteen buys from, other values for other partners.
CREATE TABLE dodavatel (
  id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  nazev VARCHAR(80) NOT NULL DEFAULT '',
  ss TINYINT NOT NULL DEFAULT 0,
  ico VARCHAR(12) NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE users (
  id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  jmeno VARCHAR(50) NOT NULL DEFAULT '',
  UNIQUE KEY ux_users_jmeno (jmeno)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Voice clips: MP3 data by identifier word ------------------------------------------------

CREATE TABLE tsnd (
  snd_id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  Ident VARCHAR(50) NOT NULL DEFAULT '',
  Poz VARCHAR(100) NULL,
  snd LONGBLOB NULL,
  KEY ix_tsnd_ident (Ident)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Diners and chips ------------------------------------------------------------------------

CREATE TABLE tcipy (
  cip_id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  cipkod VARCHAR(20) NOT NULL,
  UNIQUE KEY ux_tcipy_cipkod (cipkod)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- A diner is valid from platnostod to platnostdo (open-ended when NULL; old data may hold
-- the zero date).
CREATE TABLE tstravnici (
  stravnik_id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  StravnikPrijmeni VARCHAR(50) NOT NULL DEFAULT '',
  StravnikJmeno VARCHAR(50) NOT NULL DEFAULT '',
  stravnikvarsymbol VARCHAR(20) NOT NULL DEFAULT '',
  cip_id INT NULL,
  kategorie_id INT NULL,
  skupina_id INT NULL,
  trida_id INT NULL,
  zpusobplatbymenu_id INT NULL,
  org_id INT NULL,
  platnostod DATE NOT NULL,
  platnostdo DATE NULL,
  KEY ix_tstravnici_cip (cip_id),
  KEY ix_tstravnici_kategorie (kategorie_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Per-diner settings: default serving point, service, selection mark of the reports.
CREATE TABLE tstravnicistat (
  stravnik_id INT NOT NULL PRIMARY KEY,
  defaultvydejna_id INT NULL,
  sluzba_id INT NULL,
  sel TINYINT NOT NULL DEFAULT 0
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Courses and orders ----------------------------------------------------------------------

CREATE TABLE tchody (
  chod_id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  chodtxt VARCHAR(50) NOT NULL DEFAULT '',
  zkratkachodu VARCHAR(10) NOT NULL DEFAULT '',
  Cislochodu INT NOT NULL DEFAULT 0,
  poradichodu INT NOT NULL DEFAULT 0,
  snd_id INT NULL,
  KEY ix_tchody_snd (snd_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- platne: negative for a cancelled order. VydanoZdroj: who handed it out (10 = Hlasatel).
CREATE TABLE tobjednavky (
  objednavka_id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  datum DATE NOT NULL,
  stravnik_id INT NOT NULL,
  chod_id INT NOT NULL,
  vydejna_id INT NULL,
  kusu INT NOT NULL DEFAULT 1,
  VydanoKusu INT NOT NULL DEFAULT 0,
  VydejPosledniDatum DATE NULL,
  VydejPosledniCas TIME NULL,
  VydanoZdroj INT NULL,
  platne TINYINT NOT NULL DEFAULT 1,
  KEY ix_tobjednavky_datum_stravnik (datum, stravnik_id),
  KEY ix_tobjednavky_datum_chod (datum, chod_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- The courses each serving terminal hands out, and how its display shows them.
CREATE TABLE rtr_messes (
  id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  terminal_id INT NOT NULL,
  meal_id INT NOT NULL,
  showposition INT NOT NULL DEFAULT 0,
  showrest TINYINT NOT NULL DEFAULT 0,
  UNIQUE KEY ux_rtr_messes_terminal_meal (terminal_id, meal_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Buffet ----------------------------------------------------------------------------------

CREATE TABLE sklad (
  id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  nazev VARCHAR(80) NOT NULL DEFAULT '',
  bufskup_id INT NULL,
  cena DECIMAL(10,2) NOT NULL DEFAULT 0,
  id_snd INT NOT NULL DEFAULT 0,
  KEY ix_sklad_snd (id_snd)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE tuctenky (
  uctenka_id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  datum DATE NOT NULL,
  cas TIME NULL,
  stravnik_id INT NULL,
  pokladna_id INT NULL,
  KEY ix_tuctenky_datum_stravnik (datum, stravnik_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- A stock movement: a sale is a negative quantity on a receipt. vyd = 1 once handed out.
CREATE TABLE poh (
  id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  id_uctenka INT NULL,
  id_zbozi INT NOT NULL,
  mnozstvi DECIMAL(10,3) NULL,
  vyd TINYINT NOT NULL DEFAULT 0,
  vyddt DATETIME NULL,
  id_vyd INT NULL,
  KEY ix_poh_uctenka (id_uctenka),
  KEY ix_poh_zbozi (id_zbozi)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Payments ---------------------------------------------------------------------------------

CREATE TABLE tplatby (
  platba_id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  stravnik_id INT NOT NULL,
  DatumPlatby DATE NOT NULL,
  castka DECIMAL(10,2) NOT NULL DEFAULT 0,
  zpusobplatby_id INT NULL,
  druhplatby_id INT NULL,
  KEY ix_tplatby_datum (DatumPlatby),
  KEY ix_tplatby_stravnik (stravnik_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;
