-- The demo canteen, loaded on top of the small test canteen: three diners with numeric chips,
-- today's lunches with Czech names and buffet receipts. Dated relative to the day it is loaded.
--   12345678  Alena Dvořáková: goulash soup 1x, sirloin in cream sauce 2x; buffet: cheese
--             pastry 1x
--   23456789  Bohumil Čermák: fried cheese 1x, apple strudel 3x; buffet: coffee 2x
--   34567890  Šárka Řezníčková: goulash soup 1x, already handed out today
SET NAMES utf8mb4;

INSERT INTO tsnd (snd_id, Ident) VALUES
  (101, 'gulas'), (102, 'svickova'), (103, 'syr'), (104, 'zavin'), (105, 'kolac');

INSERT INTO tchody (chod_id, chodtxt, zkratkachodu, Cislochodu, poradichodu, snd_id) VALUES
  (101, 'Gulášová polévka', 'P2', 11, 1, 101),
  (102, 'Svíčková na smetaně', 'H2', 12, 2, 102),
  (103, 'Smažený sýr', 'H3', 13, 3, 103),
  (104, 'Jablečný závin', 'D2', 14, 4, 104);

INSERT INTO tcipy (cip_id, cipkod) VALUES (101, '12345678'), (102, '23456789'), (103, '34567890');

INSERT INTO tstravnici (stravnik_id, StravnikPrijmeni, StravnikJmeno, stravnikvarsymbol, cip_id,
                        kategorie_id, platnostod, platnostdo) VALUES
  (101, 'Dvořáková', 'Alena', '2001', 101, 1, '2020-01-01', NULL),
  (102, 'Čermák', 'Bohumil', '2002', 102, 1, '2020-01-01', '2099-12-31'),
  (103, 'Řezníčková', 'Šárka', '2003', 103, 2, '2020-01-01', NULL);

INSERT INTO tobjednavky (objednavka_id, datum, stravnik_id, chod_id, vydejna_id, kusu,
                         VydanoKusu, platne) VALUES
  (101, CURDATE(), 101, 101, 1, 1, 0, 1),
  (102, CURDATE(), 101, 102, 1, 2, 0, 1),
  (103, CURDATE(), 102, 103, 1, 1, 0, 1),
  (104, CURDATE(), 102, 104, 1, 3, 0, 1),
  (105, CURDATE(), 103, 101, 1, 1, 1, 1);

INSERT INTO sklad (id, nazev, bufskup_id, cena, id_snd) VALUES
  (101, 'Koláč tvarohový', 1, 18.00, 105);

INSERT INTO tuctenky (uctenka_id, datum, cas, stravnik_id, pokladna_id) VALUES
  (101, CURDATE(), '11:05:00', 101, 1), (102, CURDATE(), '11:07:00', 102, 1);

INSERT INTO poh (id, id_uctenka, id_zbozi, mnozstvi, vyd) VALUES
  (101, 101, 101, -1, 0), (102, 102, 2, -2, 0);
